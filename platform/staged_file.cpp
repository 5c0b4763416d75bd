#include "platform/staged_file.h"
#include "platform/file_names.h"

#include "platform/failure.h"
#include "platform/lease.h"
#include "platform/left_overs.h"
#include "platform/network_lock.h"
#include "platform/paths.h"
#include "platform/shared_folder.h"
#include "platform/warnings.h"

namespace platform {

StagedFile::StagedFile(std::string_view target, Target kind) : target_(target) {
  EnsureDriveFolder(target);
  hostTarget_ = LocateHostPath(target);
  // In a folder that other users may write, the name itself is replaced:
  // a link there is refused, as is a file of someone else's.
  const bool shared = InSharedFolder(hostTarget_);
  if (kind == Target::kFollowLinks) {
    if (!shared) hostTarget_ = FollowLinks(hostTarget_, target);
    LookAtFormer(shared);
  }
  ReclaimStagedFiles(hostTarget_);
  CreatePrivateFile();
  // Nobody else knows the name yet, so the lock is free; a host without
  // locks leaves the file unlocked.
  (void)CurrentEnv().Lock(file_.handle(), LockRequest::kTry);
  if (former_.exists()) TakeOverRights(shared);
}

void StagedFile::LookAtFormer(bool shared) {
  Env& env = CurrentEnv();
  HostStat stat;
  if (env.StatPath(hostTarget_, false, stat)) return;
  former_ = FileInfo(stat);
  // A second name is no way into another file here: the name is replaced,
  // and a transaction keeps one of the file it may have to restore.
  if (shared) RefuseForeign(stat, "replace", target_, false);
  if (!former_.isRegular())
    Fail("replace", target_, "it is " + KindName(stat.kind) + ", not a regular file");
  // What may not be written in place may not be replaced either.
  FileHandle handle;
  if (HostError error = env.Open(hostTarget_, kOpenWrite, handle))
    FailHost("write", target_, error);
  (void)env.Close(handle);
}

void StagedFile::CreatePrivateFile() {
  const std::string stem = hostTarget_ + "." + std::to_string(ProcessId());
  // A name left by a writer that had this number is passed over.
  for (int attempt = 1;; ++attempt) {
    hostPath_ =
        stem + (attempt == 1 ? "" : "-" + std::to_string(attempt)) + std::string(kStagedSuffix);
    FileHandle handle;
    HostError error = CurrentEnv().Open(
        hostPath_, kOpenRead | kOpenWrite | kOpenCreate | kOpenExclusive | kOpenNoFollow, handle);
    if (!error) {
      file_ = HostFile(handle, target_ + std::string(kStagedSuffix));
      return;
    }
    if (error != HostError::kExists || attempt >= 1000) FailHost("create", target_ + ".new", error);
  }
}

void StagedFile::TakeOverRights(bool shared) {
  // A file that becomes this user's, or that lies where others may write,
  // is no more open than the user's new files are.
  (void)CurrentEnv().KeepAccess(file_.handle(), former_, shared);
}

StagedFile::~StagedFile() {
  if (placed_) return;
  // Closed first: a file system may keep a removed open file under a
  // hidden name until it is closed.
  file_.Abandon();
  // The failure that ended the write is the one the caller hears of; a
  // staged file that cannot be removed now is left to the next writer.
  const HostError error = CurrentEnv().Remove(hostPath_);
  if (error && error != HostError::kNotFound)
    Warn("delete [" + target_ + std::string(kStagedSuffix) + "]: " + ReasonOf(error));
}

void StagedFile::Write(std::string_view text) {
  file_.Write(text);
}

void StagedFile::Sync() {
  file_.Sync();
}

void StagedFile::FlushFolder() {
  Env& env = CurrentEnv();
  FileHandle handle;
  HostError error = env.Open(HostFolderOf(hostTarget_), kOpenRead | kOpenFolder, handle);
  if (!error) {
    error = env.Sync(handle);
    (void)env.Close(handle);
  }
  // The file has its name by now; only a crash of the host could still undo it.
  if (error && error != HostError::kInvalid)
    Warn("flush folder of [" + target_ + "]: " + ReasonOf(error));
}

void StagedFile::Replace() {
  if (file_.isOpen()) file_.Sync();
  KeepLeasesFresh();
  Env& env = CurrentEnv();
  // The target may have become something else since this file was made.
  HostStat stat;
  if (!env.StatPath(hostTarget_, false, stat) && stat.kind != FileKind::kRegular)
    Fail("replace", target_, "it is " + KindName(stat.kind) + ", not a regular file");
  if (HostError error = env.Rename(hostPath_, hostTarget_, true))
    FailHost("replace", target_, error);
  placed_ = true;
  FlushFolder();
}

namespace {

bool NoSecondNames(HostError error) {
  return error == HostError::kNotPermitted || error == HostError::kNotSupported ||
         error == HostError::kTooManyLinks;
}

}  // namespace

// Neither an exclusive rename nor second names (SMB): the name is claimed
// by an empty file made only if absent, which the new file then replaces
// in one rename. A writer of this system that meets the empty file waits
// for its lock: its host lock here, or on a network file system the lock
// file that the caller took before (rewrite.h); and then finds the new one.
HostError StagedFile::PlaceOverEmptyClaim() {
  Env& env = CurrentEnv();
  FileHandle handle;
  const unsigned flags = kOpenRead | kOpenWrite | kOpenCreate | kOpenExclusive | kOpenNoFollow;
  if (HostError error = env.Open(hostTarget_, flags, handle))
    return ExistsAsReason(error, hostTarget_);
  HostFile claim(handle, target_);
  const bool shared = SharedBetweenMachinesHost(hostTarget_, FileInfo(claim.Stat()));
  // A file system that cannot rename over an open file must find it closed.
  if (shared)
    claim.Abandon();
  else
    (void)env.Lock(handle, LockRequest::kTry);
  const HostError error = env.Rename(hostPath_, hostTarget_, true);
  if (!error) return {};
  (void)env.Remove(hostTarget_);
  if (error == HostError::kBusy)
    Fail("create", target_,
         "the file system neither gives a file a second name nor renames over an open file");
  return error;
}

bool StagedFile::PlaceIfAbsent(bool flush) {
  if (flush && file_.isOpen()) file_.Sync();
  KeepLeasesFresh();
  Env& env = CurrentEnv();
  HostError error = ExistsAsReason(env.Rename(hostPath_, hostTarget_, false), hostTarget_);
  if (error == HostError::kInvalid) {
    // File systems without an exclusive rename: a hard link fails when the name exists.
    error = ExistsAsReason(env.Link(hostPath_, hostTarget_), hostTarget_);
    if (!error) (void)env.Remove(hostPath_);
    if (NoSecondNames(error)) error = PlaceOverEmptyClaim();
  }
  if (error == HostError::kExists) return false;
  if (error) FailHost("create", target_, error);
  placed_ = true;
  if (flush) FlushFolder();
  return true;
}

FileLock StagedFile::TakeLock() {
  return FileLock(std::move(file_));
}

}  // namespace platform
