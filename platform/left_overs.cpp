#include "platform/left_overs.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "platform/clock.h"
#include "platform/env.h"
#include "platform/file_info.h"
#include "platform/host_file.h"
#include "platform/network_lock.h"
#include "platform/paths.h"
#include "platform/state.h"

namespace platform {
namespace {

constexpr float kReclaimIntervalSeconds = 60.0f;

}  // namespace

long StagedOwner(std::string_view name, std::string_view file) {
  if (name.size() <= file.size() + 1 || !name.starts_with(file) || name[file.size()] != '.')
    return 0;
  std::string_view middle = name.substr(file.size() + 1);
  if (middle.ends_with(kStagedSuffix)) {
    middle.remove_suffix(kStagedSuffix.size());
  } else if (middle.ends_with(kFormerSuffix)) {
    middle.remove_suffix(kFormerSuffix.size());
  } else {
    return 0;
  }
  const char* last = middle.data() + middle.size();
  long pid = 0;
  auto [end, error] = std::from_chars(middle.data(), last, pid);
  if (error != std::errc() || pid <= 0) return 0;
  if (end == last) return pid;
  int attempt = 0;
  if (*end != '-') return 0;
  auto [attemptEnd, attemptError] = std::from_chars(end + 1, last, attempt);
  return attemptError == std::errc() && attemptEnd == last ? pid : 0;
}

bool DueForReclaim(const std::string& search) {
  const float now = SecondsSinceMidnight();
  auto& searched = state().reclaimSearches;
  auto it = searched.find(search);
  if (it != searched.end() && std::fabs(now - it->second) < kReclaimIntervalSeconds) return false;
  searched[search] = now;
  return true;
}

bool RemoveIfUnlocked(const std::string& host) {
  Env& env = CurrentEnv();
  FileHandle handle;
  if (env.Open(host, kOpenRead | kOpenNoFollow, handle)) return false;
  HostFile file(handle, host);
  HostStat opened, named;
  if (env.StatOpen(handle, opened) || opened.kind != FileKind::kRegular) return false;
  if (env.Lock(handle, LockRequest::kTry)) return false;
  // Under its lock nobody of this system can be removing or taking it: the
  // name still names what was looked at, or it is left alone.
  if (env.StatPath(host, false, named) || named.inode != opened.inode ||
      named.device != opened.device)
    return false;
  return !env.Remove(host);
}

namespace {

// On a network file system a process number may be another machine's and
// a lock leaves other machines free: a staged file is left behind only
// when its file system's clock shows it untouched for longer than any
// writer takes. A second name keeps the time of the file it names, which
// tells nothing of its writer, so it stays.
void ReclaimByAge(const std::string& host, std::string_view name, const HostStat& stat) {
  if (name.ends_with(kFormerSuffix)) return;
  if (OlderOnItsClock(host, stat, kStaleLockSeconds)) (void)CurrentEnv().Remove(host);
}

}  // namespace

void ReclaimStagedFile(const std::string& host, std::string_view name, std::string_view file) {
  long pid = StagedOwner(name, file);
  if (pid == 0) return;
  HostStat stat;
  if (CurrentEnv().StatPath(host, false, stat) || stat.kind != FileKind::kRegular) return;
  if (SharedBetweenMachinesHost(host, FileInfo(stat))) return ReclaimByAge(host, name, stat);
  // A writer between making its file and locking it is still alive.
  if (pid == 0 || CurrentEnv().ProcessAlive(pid)) return;
  // A second name may be one of the very file the caller holds locked, so
  // only its process tells that it is left behind.
  if (name.ends_with(kFormerSuffix)) {
    (void)CurrentEnv().Remove(host);
    return;
  }
  RemoveIfUnlocked(host);
}

void ReclaimStagedFiles(const std::string& hostTarget) {
  if (!DueForReclaim(hostTarget)) return;
  const std::string folder = HostFolderOf(hostTarget);
  std::vector<std::string> names;
  if (CurrentEnv().ListFolder(folder, names)) return;
  const std::string file = hostTarget.substr(hostTarget.rfind('/') + 1);
  for (const std::string& name : names) ReclaimStagedFile(folder + "/" + name, name, file);
}

}  // namespace platform
