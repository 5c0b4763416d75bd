/*
 * Names a file's kind for failure messages, refuses a file that is not regular before an action,
 * and formats a modification time. Both refusal functions pass a missing file and otherwise defer
 * to FailNotRegular, which builds its message with KindName.
 */
#include "platform/file_info.h"

#include <cstdio>
#include <ctime>

#include "platform/failure.h"

namespace platform {

std::string KindName(FileKind kind) {
  switch (kind) {
    case FileKind::kMissing:
      return "missing";
    case FileKind::kRegular:
      return "a regular file";
    case FileKind::kFolder:
      return "a folder";
    case FileKind::kLink:
      return "a link";
    case FileKind::kFifo:
      return "a FIFO";
    case FileKind::kSocket:
      return "a socket";
    case FileKind::kCharDevice:
      return "a character device";
    case FileKind::kBlockDevice:
      return "a block device";
  }
  // Reached only for a kind value outside the listed enumerators.
  return "not a regular file";
}

// A missing file or a folder passes here; only FIFOs, sockets, devices and links are refused.
void RefuseSpecialFile(const FileInfo& info, std::string_view action, std::string_view path) {
  if (info.exists() && !info.isRegular() && !info.isDirectory())
    FailNotRegular(action, path, info.kind);
}

void RefuseNotRegular(const FileInfo& info, std::string_view action, std::string_view path) {
  if (info.exists() && !info.isRegular()) FailNotRegular(action, path, info.kind);
}

void FailNotRegular(std::string_view action, std::string_view path, FileKind kind) {
  if (kind == FileKind::kFolder) Fail(action, path, "Is a directory");
  Fail(action, path, "it is " + KindName(kind) + ", not a regular file");
}

std::string ModificationText(const FileInfo& info) {
  // Integer division drops the fraction of a second: 1'700'000'000'500'000'000 ns gives
  // 1'700'000'000 s.
  time_t seconds = static_cast<time_t>(info.modifiedNs / 1'000'000'000);
  struct tm local;
  localtime_r(&seconds, &local);
  char text[64];
  // tm_mon counts from 0 and tm_year from 1900, hence the +1 and +1900.
  std::snprintf(text, sizeof text, "%02d-%02d-%04d %02d:%02d:%02d", local.tm_mon + 1, local.tm_mday,
                local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

}  // namespace platform
