// How the system opens a file it names: a regular file only, found
// without regard to letter case, never a FIFO, socket or device, never
// waiting, and in a folder that other users may write only a file of the
// user's own (shared_folder.h).
#pragma once

#include <string_view>

#include "platform/file_info.h"
#include "platform/host_file.h"

namespace platform {

// What OpenRegular gives for a path that names no file.
enum class Absent {
  kFail,
  kStayClosed,  // nothing at path: a closed file; a folder fails
};

// Opens the regular file at path, looked for without regard to letter case
// when the exact name is missing; with kOpenCreate a missing file is made.
// A FIFO, socket or device is refused at once with a failure that names
// action, path and what the file is; the open never waits and reads nothing.
// An open for writing in a folder that other users may write follows no
// link, creates only a file that did not exist, and takes only a regular
// file of this user's own with one name (shared_folder.h). info, when
// given, describes the file as opened.
HostFile OpenRegular(std::string_view path, unsigned flags, const char* action,
                     FileInfo* info = nullptr, Absent absent = Absent::kFail);

// Fails, naming path and the host's reason, when this process may not open
// the existing file at path for writing.
void RefuseUnwritable(std::string_view path);

}  // namespace platform
