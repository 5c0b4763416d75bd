// What one look at a file tells: its kind, length, times and identity, and
// the refusals of a file that is not a regular one, named by what it is.
#pragma once

#include <string>
#include <string_view>

#include "platform/env.h"

namespace platform {

// One look at a file: what the host says of it, and whether it is there.
struct FileInfo : HostStat {
  FileInfo() = default;
  explicit FileInfo(const HostStat& stat) : HostStat(stat) {}

  bool exists() const { return kind != FileKind::kMissing; }
  bool isDirectory() const { return kind == FileKind::kFolder; }
  // A plain file: no folder, device, pipe or socket.
  bool isRegular() const { return kind == FileKind::kRegular; }
  bool IsFile() const { return exists() && !isDirectory(); }
};

// What a file that is not a regular file is, for failures: "a FIFO", ...
std::string KindName(FileKind kind);

// Fails, naming action and path, when info is a FIFO, socket or device: a
// look that would take one for an empty file refuses it instead.
void RefuseSpecialFile(const FileInfo& info, std::string_view action, std::string_view path);
// Fails likewise for a folder too: where a file the caller names must be a
// regular file or nothing (a databank).
void RefuseNotRegular(const FileInfo& info, std::string_view action, std::string_view path);
// Fails, naming action and path, for a file of kind, which is no regular
// file: "Is a directory" for a folder, else what it is.
[[noreturn]] void FailNotRegular(std::string_view action, std::string_view path, FileKind kind);
// The modification date and time as "mm-dd-yyyy hh:mm:ss" in local time.
std::string ModificationText(const FileInfo& info);

}  // namespace platform
