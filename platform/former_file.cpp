#include "platform/former_file.h"

#include <cerrno>

#include "platform/env.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "platform/left_overs.h"
#include "platform/paths.h"
#include "platform/shared_folder.h"

namespace platform {

FormerFile::FormerFile(std::string_view path) : path_(path) {
  hostTarget_ = LocateHostPath(path);
  // Where other users may write, the name itself is kept, never a file that
  // a link there leads to (shared_folder.h).
  if (!InSharedFolder(hostTarget_)) hostTarget_ = FollowLinks(hostTarget_, path);
  hostFormer_ = hostTarget_ + "." + std::to_string(ProcessId()) + std::string(kFormerSuffix);
  Env& env = CurrentEnv();
  int error = env.Link(hostTarget_, hostFormer_);
  if (error == EEXIST) {
    // Left by an earlier run of a process that had this number.
    (void)env.Remove(hostFormer_);
    error = env.Link(hostTarget_, hostFormer_);
  }
  // A file system without second names: an undo can then only put bytes back.
  if (error == EPERM || error == EMLINK || error == EXDEV || error == ENOTSUP) return;
  if (error) FailErrno("keep a second name of", path, error);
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
  const bool stillNamed = env.StatPath(hostTarget_, false, named) == 0 &&
                          env.StatPath(hostFormer_, false, former) == 0 &&
                          named.device == former.device && named.inode == former.inode;
  if (!stillNamed) {
    if (int error = env.Rename(hostFormer_, hostTarget_, true))
      FailErrno("give back its name to", path_, error);
  }
  restored_ = true;
  // Two names of one file: the host renames nothing, and the second stays.
  (void)env.Remove(hostFormer_);
}

}  // namespace platform
