#include "platform/file_names.h"

#include "platform/failure.h"
#include "platform/paths.h"

namespace platform {

namespace {

// The host's look at a path; a missing one (or one under a name that is no
// folder) is no failure. With deniedIsAbsent, a folder on the way that may
// not be searched (kDenied) means no such file there, for a caller that only
// asks whether one exists.
bool StatHost(const std::string& host, HostStat& stat, std::string_view path, bool deniedIsAbsent) {
  HostError error = CurrentEnv().StatPath(host, true, stat);
  if (!error) return true;
  if (error == HostError::kNotFound || error == HostError::kNotFolder ||
      (deniedIsAbsent && error == HostError::kDenied))
    return false;
  FailHost("look at file", path, error);
}

FileInfo LookAt(std::string_view path, bool deniedIsAbsent) {
  HostStat stat;
  std::string host = HostPathOf(path);
  if (StatHost(host, stat, path, deniedIsAbsent)) return FileInfo(stat);
  std::string located = LocateHostPath(path);
  if (located != host && StatHost(located, stat, path, deniedIsAbsent)) return FileInfo(stat);
  return FileInfo{};
}

}  // namespace

FileInfo Stat(std::string_view path) {
  return LookAt(path, false);
}

FileInfo StatLocated(const std::string& host, std::string_view path) {
  HostStat stat;
  return StatHost(host, stat, path, false) ? FileInfo(stat) : FileInfo{};
}

bool FileExists(std::string_view path) {
  // A file behind a folder that may not be searched is none of ours to use:
  // a bare name looked up in such a working folder must not fail a write
  // to a file elsewhere.
  return !path.empty() && LookAt(path, true).IsFile();
}

bool NameTaken(std::string_view path) {
  HostStat stat;
  return !path.empty() && !CurrentEnv().StatPath(LocateHostPath(path), false, stat);
}

std::string StoredFileName(std::string_view path) {
  if (!FileExists(path)) return "";
  std::string windows = WindowsFormOf(LocateHostPath(path));
  return windows.substr(windows.rfind('\\') + 1);
}

void RenameFile(std::string_view from, std::string_view to) {
  std::string hostFrom = LocateHostPath(from);
  std::string hostTo = LocateHostPath(to);
  HostStat stat;
  if (!CurrentEnv().StatPath(hostFrom, false, stat) && stat.kind != FileKind::kRegular &&
      stat.kind != FileKind::kLink)
    FailNotRegular("rename", from, stat.kind);
  const std::string both = std::string(from) + " to " + std::string(to);
  HostError error = CurrentEnv().Rename(hostFrom, hostTo, false);
  if (!error) return;
  if (error != HostError::kInvalid) FailHost("rename", both, error);
  // File systems without an exclusive rename: a hard link fails when the name exists.
  if ((error = CurrentEnv().Link(hostFrom, hostTo))) FailHost("rename", both, error);
  if ((error = CurrentEnv().Remove(hostFrom))) FailHost("rename", from, error);
}

void DeleteFile(std::string_view path) {
  std::string host = LocateHostPath(path);
  HostStat stat;
  if (!CurrentEnv().StatPath(host, false, stat) && stat.kind != FileKind::kRegular &&
      stat.kind != FileKind::kLink)
    FailNotRegular("delete", path, stat.kind);
  if (HostError error = CurrentEnv().Remove(host)) FailHost("delete", path, error);
}

long ProcessId() {
  return CurrentEnv().ProcessId();
}

}  // namespace platform
