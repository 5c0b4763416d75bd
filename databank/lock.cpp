#include "databank/lock.h"

#include "databank/state.h"
#include "databank/transaction.h"

#include <algorithm>

#include "platform/failure.h"
#include "platform/file_info.h"
#include "platform/file_names.h"
#include "platform/file_system.h"
#include "platform/former_file.h"
#include "platform/host_defaults.h"

namespace Data {
namespace {

std::vector<DatabankLock*>& HeldLocks() {
  return state().heldLocks;
}

}  // namespace

DatabankLock::DatabankLock(std::string_view path) : path_(path) {
  // Two opens of one file in one process exclude each other, so a nested
  // lock must share the outer one instead of waiting for it forever.
  if (DatabankLock* outer = HeldFor(path)) {
    owner_ = outer;
    exists_ = true;
    lockedModifiedNs_ = platform::Stat(path).modifiedNs;
    return;
  }
  platform::FileLock lock = platform::LockCurrentFile(path);
  if (!lock.held()) return;
  lockedModifiedNs_ = lock.info().modifiedNs;
  // The next writer clears what a killed one left: a second name of this
  // very file, which under the lock is known to be left behind, would stop
  // every write in place and append where other users may write.
  platform::ReclaimLeftOversOf(path, lock.info());
  locks_.push_back(std::move(lock));
  exists_ = true;
  HeldLocks().push_back(this);
}

DatabankLock::~DatabankLock() {
  auto& held = HeldLocks();
  held.erase(std::remove(held.begin(), held.end(), this), held.end());
}

void DatabankLock::Adopt(platform::FileLock lock) {
  // A new file is about to take the name (told without its lock), or has
  // just taken it.
  if (DatabankTransaction* running = transaction()) running->WillReplace();
  if (!lock.held()) {
    // A host that cannot rename over an open file (Windows) must find the
    // former file closed. The new file is locked since it was made, and a
    // writer that waited for the former file finds it no longer named and
    // locks the new one (LockCurrentFile).
    if (!platform::RenamesOverOpenFiles()) (owner_ ? owner_ : this)->locks_.clear();
    return;
  }
  if (owner_) {
    owner_->Adopt(std::move(lock));
    return;
  }
  locks_.push_back(std::move(lock));
  if (!exists_) {
    exists_ = true;
    HeldLocks().push_back(this);
  }
}

platform::FileInfo DatabankLock::Written() try {
  if (owner_) return owner_->Written();
  platform::FileInfo info = platform::Stat(path_);
  if (!info.IsFile()) return info;
  // Where another clock stamps the times (a network file system) the bump
  // would set a time of this machine's clock, which proves nothing there.
  if (!platform::FileSystemOf(path_, info).stampedByThisHost) return info;
  // Only the file's owner may set its time, and a file system with coarser
  // times drops the nanosecond; so the time set is looked at again, and the
  // caller keeps what the file system holds. A signature that no later look
  // can match is a lost cache entry; one the file does not have could
  // answer for a later content.
  if (info.modifiedNs <= lockedModifiedNs_ && !locks_.empty() &&
      !locks_.back().SetModified(lockedModifiedNs_ + 1))
    info = platform::Stat(path_);
  if (info.IsFile()) lockedModifiedNs_ = info.modifiedNs;
  return info;
} catch (const platform::Failure&) {
  // The write is done; a file that cannot be looked at now is only not
  // cached.
  return platform::FileInfo{};
}

bool DatabankLock::StillNamed() const {
  if (owner_) return owner_->StillNamed();
  platform::FileInfo info = platform::Stat(path_);
  for (const platform::FileLock& lock : locks_)
    if (info.IsFile() && lock.device() == info.device && lock.inode() == info.inode) return true;
  return false;
}

DatabankLock* DatabankLock::HeldFor(std::string_view path) {
  if (HeldLocks().empty()) return nullptr;
  // The same path is the same databank, whatever the file under the name is
  // now: a nested lock that missed the outer one would wait for it for ever.
  for (DatabankLock* held : HeldLocks())
    if (held->path_ == path) return held;
  platform::FileInfo info = platform::Stat(path);
  if (!info.IsFile()) return nullptr;
  for (DatabankLock* held : HeldLocks()) {
    for (const platform::FileLock& lock : held->locks_) {
      if (lock.device() == info.device && lock.inode() == info.inode) return held;
    }
  }
  return nullptr;
}

}  // namespace Data
