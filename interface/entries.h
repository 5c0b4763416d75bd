// Interface files as message queues between the family's programs: a sender
// appends an entry (a header line and its text), a receiver reads the first
// entry and then deletes it. Any line beginning with "---" starts an entry.
// Among this system's processes every operation on a file takes the file's
// lock, and the deleter replaces the file in one step, so an entry written
// meanwhile is neither lost nor put ahead of older ones.
#pragma once

#include <string>
#include <string_view>

namespace File {

// Appends a header line and the text; a blank text or name does nothing, and
// otherwise the caller's name becomes the file's full path.
void WriteEntry(std::string& name, std::string_view text);
// The lines of the first entry, each followed by CR LF (lines in front of the
// first boundary included); empty for an empty file or a blank name.
std::string ReadEntry(std::string& name);
// Removes the first entry and anything in front of it.
void DeleteTopEntry(std::string& name);

}  // namespace File
