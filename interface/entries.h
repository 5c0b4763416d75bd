// Interface files as message queues between the family's programs: a sender
// appends an entry (a header line and its text), a receiver reads the first
// entry and then deletes it. Any line beginning with "---" starts an entry.
// Among this system's processes every operation on a file takes the file's
// lock, and the deleter replaces the file in one step, so an entry written
// meanwhile is neither lost nor put ahead of older ones.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace File {

// Appends a header line and the text; a blank text or name does nothing, and
// otherwise the caller's name becomes the file's full path.
void WriteEntry(std::string& name, std::string_view text);
// The lines of the first entry, each followed by CR LF (lines in front of the
// first boundary included); empty for an empty file or a blank name.
std::string ReadEntry(std::string& name);
// Removes the first entry and anything in front of it.
void DeleteTopEntry(std::string& name);
// Reads and removes the first count entries (fewer when the file holds
// fewer) in one rewrite: the texts that ReadEntry and DeleteTopEntry, called
// in turn count times, would read, with their log lines, and the file they
// would leave. A failure or a kill leaves every entry in the file, or none
// of those taken. The caller's name becomes the file's full path. The texts
// are held together: count bounds the memory.
// beforeRemoval, when given, sees the texts while they are still in the
// file, under its lock; when it throws, they all stay there.
using BeforeRemoval = std::function<void(const std::vector<std::string>&)>;
std::vector<std::string> TakeEntries(std::string& name, size_t count,
                                     const BeforeRemoval& beforeRemoval = {});
// Takes every entry of the file in one rewrite, leaving it empty.
std::vector<std::string> TakeAllEntries(std::string& name, const BeforeRemoval& beforeRemoval = {});

}  // namespace File
