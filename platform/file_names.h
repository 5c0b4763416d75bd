// Looks at files and changes of their names, by Windows path texts: a
// missing file is no failure of a look, and a FIFO, socket or device is
// never renamed or deleted.
#pragma once

#include <string>
#include <string_view>

#include "platform/file_info.h"

namespace platform {

// One look at a file's metadata, following links. A missing file is no failure.
FileInfo Stat(std::string_view path);
// The same at a host path that LocateHostPath gave before, for a caller
// that looks at one file again and again; path names it in failures.
FileInfo StatLocated(const std::string& host, std::string_view path);
// True for an existing file; a folder of that name does not count. A file
// behind a folder that may not be searched counts as missing, not as a
// failure.
bool FileExists(std::string_view path);
// True when anything has the name path: a file, a folder, or a link, which
// is not followed, so a link that leads nowhere counts too.
bool NameTaken(std::string_view path);
// The file-name part of the existing file, as the file system spells it;
// empty when there is no such file.
std::string StoredFileName(std::string_view path);
// Renames a regular file; fails when the new name exists already.
void RenameFile(std::string_view from, std::string_view to);
// Deletes a name; a FIFO, socket or device is refused and stays.
void DeleteFile(std::string_view path);
// This process's number, for names that must not clash between processes.
long ProcessId();

}  // namespace platform
