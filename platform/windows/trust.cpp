// The trusted start on Windows: the registry, the program and a script must
// be full paths of regular files that no account but the user, SYSTEM, the
// administrators and the installer service may change, in folders where no
// other account may remove or replace names, from the drive's root down
// (windows/access_list.h). Windows' own access lists give Program Files to
// the administrators and each profile to its user, so an installed program
// and the user's own files pass; a file in a folder every user may change
// (the root of C: gives each file made there to all authenticated users) does not.
#include <string>

#include "platform/env.h"
#include "platform/failure.h"
#include "platform/file_info.h"
#include "platform/paths.h"
#include "platform/trust.h"
#include "platform/windows/access_list.h"
#include "platform/windows/wide_text.h"

namespace platform {
namespace {

bool FullPath(const std::string& host) {
  const bool drive = host.size() >= 3 && host[1] == ':' && (host[2] == '/' || host[2] == '\\');
  const bool network = host.rfind("//", 0) == 0 || host.rfind("\\\\", 0) == 0;
  return drive || network;
}

std::string Backslashed(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

// The first folder above the file, from the root down, that others could
// change; empty when none.
std::string FolderFault(const std::string& path) {
  // A drive's root keeps its backslash ("C:\"); a share's root is its
  // first two names (\\server\share).
  size_t at = path[1] == ':' ? 2 : path.find('\\', path.find('\\', 2) + 1);
  while (at != std::string::npos) {
    const std::string folder = path.substr(0, at == 2 ? 3 : at);
    const std::string why = windows::OthersMayChange(windows::WideOf(folder), true);
    if (!why.empty()) return "the folder [" + WindowsFormOf(folder) + "]: " + why;
    at = path.find('\\', at + 1);
  }
  return "";
}

}  // namespace

std::string DistrustOf(const std::string& host, std::string_view what) {
  const std::string named = std::string(what) + " [" + WindowsFormOf(host) + "]: ";
  if (!FullPath(host)) return named + "it is no full path";
  HostStat stat;
  if (HostError error = CurrentEnv().StatPath(host, true, stat)) return named + ReasonOf(error);
  if (stat.kind != FileKind::kRegular)
    return named + "it is " + KindName(stat.kind) + ", not a regular file";
  const std::string path = Backslashed(host);
  if (std::string fault = FolderFault(path); !fault.empty()) return fault;
  const std::string why = windows::OthersMayChange(windows::WideOf(path), false);
  return why.empty() ? "" : named + why;
}

}  // namespace platform
