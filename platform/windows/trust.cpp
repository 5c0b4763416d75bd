// The trusted start on Windows. Who may change a file or make names in a
// folder is there a matter of access lists and owners, which this host does
// not read yet: it holds the registry and the program to being full paths of
// regular files, and leaves the question of other users to the access lists
// Windows gives Program Files (administrators alone) and each user's profile
// (that user alone). Reading the lists (GetNamedSecurityInfoW) is still to do.
#include <string>

#include "platform/env.h"
#include "platform/failure.h"
#include "platform/file_info.h"
#include "platform/paths.h"
#include "platform/trust.h"

namespace platform {
namespace {

bool FullPath(const std::string& host) {
  const bool drive = host.size() >= 3 && host[1] == ':' && (host[2] == '/' || host[2] == '\\');
  const bool network = host.rfind("//", 0) == 0 || host.rfind("\\\\", 0) == 0;
  return drive || network;
}

}  // namespace

std::string DistrustOf(const std::string& host, std::string_view what) {
  const std::string named = std::string(what) + " [" + WindowsFormOf(host) + "]: ";
  if (!FullPath(host)) return named + "it is no full path";
  HostStat stat;
  if (int error = CurrentEnv().StatPath(host, true, stat)) return named + ReasonOf(error);
  if (stat.kind != FileKind::kRegular)
    return named + "it is " + KindName(stat.kind) + ", not a regular file";
  return "";
}

}  // namespace platform
