#include "platform/former_file.h"

#include <vector>

#include "platform/env.h"
#include "platform/failure.h"
#include "platform/file_info.h"
#include "platform/file_names.h"
#include "platform/left_overs.h"
#include "platform/network_lock.h"
#include "platform/paths.h"
#include "platform/shared_folder.h"

namespace platform {

std::string SecondNameTarget(std::string_view path) {
  std::string host = LocateHostPath(path);
  // Where other users may write, the name itself is kept, never a file that
  // a link there leads to (shared_folder.h).
  return InSharedFolder(host) ? host : FollowLinks(host, path);
}

void ReclaimFormerNames(std::string_view path, const HostStat& locked) {
  // Process numbers there may be other machines' (left_overs.cpp).
  if (SharedBetweenMachines(path, FileInfo(locked))) return;
  Env& env = CurrentEnv();
  const std::string target = SecondNameTarget(path);
  const std::string folder = HostFolderOf(target);
  const std::string file = target.substr(target.rfind('/') + 1);
  std::vector<std::string> names;
  if (env.ListFolder(folder, names)) return;
  for (const std::string& name : names) {
    if (!name.ends_with(kFormerSuffix)) continue;
    const long pid = StagedOwner(name, file);
    if (pid == 0 || pid == env.ProcessId() || env.ProcessAlive(pid)) continue;
    const std::string host = folder + "/" + name;
    HostStat named;
    if (env.StatPath(host, false, named) || named.kind != FileKind::kRegular ||
        named.device != locked.device || named.inode != locked.inode)
      continue;
    (void)env.Remove(host);
  }
}

void ReclaimLeftOversOf(std::string_view path, const HostStat& locked) {
  if (locked.links > 1) ReclaimFormerNames(path, locked);
  // Keyed by the name as given, so that the host path is looked for only
  // when a search is due.
  if (DueForReclaim("left overs of " + std::string(path)))
    ReclaimStagedFiles(SecondNameTarget(path));
}

FormerFile::FormerFile(std::string_view path) : path_(path) {
  hostTarget_ = SecondNameTarget(path);
  hostFormer_ = hostTarget_ + "." + std::to_string(ProcessId()) + std::string(kFormerSuffix);
  Env& env = CurrentEnv();
  HostError error = env.Link(hostTarget_, hostFormer_);
  if (error == HostError::kExists) {
    // Left by an earlier run of a process that had this number.
    (void)env.Remove(hostFormer_);
    error = env.Link(hostTarget_, hostFormer_);
  }
  // A file system without second names: an undo can then only put bytes back.
  if (error == HostError::kNotPermitted || error == HostError::kTooManyLinks ||
      error == HostError::kCrossDevice || error == HostError::kNotSupported)
    return;
  if (error) FailHost("keep a second name of", path, error);
  kept_ = true;
}

FormerFile::~FormerFile() {
  if (kept_ && !restored_) (void)CurrentEnv().Remove(hostFormer_);
}

void FormerFile::Restore() {
  if (!kept_) Fail("give back its name to", path_, "the file system keeps no second names");
  Env& env = CurrentEnv();
  // A replacement whose rename failed left the former file its name: there
  // is nothing to give back, and no rename to fail again.
  HostStat named, former;
  const bool stillNamed = !env.StatPath(hostTarget_, false, named) &&
                          !env.StatPath(hostFormer_, false, former) &&
                          named.device == former.device && named.inode == former.inode;
  if (!stillNamed) {
    if (HostError error = env.Rename(hostFormer_, hostTarget_, true))
      FailHost("give back its name to", path_, error);
  }
  restored_ = true;
  // Two names of one file: the host renames nothing, and the second stays.
  (void)env.Remove(hostFormer_);
}

}  // namespace platform
