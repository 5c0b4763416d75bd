// The lock under which a writer of this system reads what decides a write to
// a databank and makes that write, so that two writers never both append a
// key or overwrite each other's value. It is the host's advisory lock on the
// databank file itself (platform/file_lock.h): no extra file to leave behind
// and none whose name could differ between programs, and the host releases
// it when a writer dies. A rebuild replaces the file, so the lock checks
// after locking that the path still names the locked file (else it tries
// again), and a rebuild locks the new file before it takes the name
// (Adopt). A missing databank cannot be locked: it is created only in one
// step that fails when another writer has created it first (CreateDatabankFile
// in rewrite.h). Readers hold the shared lock while they read
// (platform/file_lock.h), so they find the file before a write or after
// it, never in the middle of an in-place write. On a network file system the
// host's lock does not reach other machines: there the lock is also a lock
// file beside the databank (platform/network_lock.h), which its holder renews
// at the steps of its work (platform/lease.h).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_info.h"
#include "platform/file_lock.h"

namespace Data {

class DatabankTransaction;

class DatabankLock {
 public:
  // Waits for the lock of the databank file at path, a resolved path. A
  // lock that this process holds already on that file is shared.
  explicit DatabankLock(std::string_view path);
  ~DatabankLock();
  DatabankLock(const DatabankLock&) = delete;
  DatabankLock& operator=(const DatabankLock&) = delete;

  // Whether a databank file existed at the path and is locked.
  bool exists() const { return exists_; }
  const std::string& path() const { return path_; }
  // The transaction that the writes under this lock report to, or null.
  DatabankTransaction* transaction() const { return owner_ ? owner_->transaction() : transaction_; }
  // Lets the writes under this lock report to transaction (null: to none).
  void Join(DatabankTransaction* transaction) { transaction_ = transaction; }
  // The lock's own open of the databank file, through which the writer may
  // read it; null when this lock shares an outer one or holds more files.
  const platform::FileLock* file() const {
    return owner_ || locks_.size() != 1 ? nullptr : &locks_.front();
  }
  // Takes the lock of the file that replaces the databank, which it has held
  // since it was made, so the lock is held over the moment it takes the
  // databank's name. Without a lock: a file is about to replace it.
  void Adopt(platform::FileLock lock);
  // Adopt as a callback, for the rewrites of rewrite.h.
  std::function<void(platform::FileLock)> Adopter() {
    return [this](platform::FileLock lock) { Adopt(std::move(lock)); };
  }
  // After a write: gives the databank a modification time later than the
  // one it had when locked, should the host's time stamps not have moved
  // on, where the host lets it (the owner, on a file system with times finer
  // than the nanosecond it adds), so other processes see the change sooner.
  // No cache relies on it: a cache distrusts any signature taken within the
  // file system's step of the file's time (caches.h). Returns the file as
  // the file system now holds it, for the caller's own cache, or a missing
  // file when the host cannot tell: the write stands all the same.
  platform::FileInfo Written();

  // Whether the path still names a file this lock holds: a program that
  // takes no lock may have put another file under the name.
  bool StillNamed() const;

  // The lock this process holds on the databank at path, or null.
  static DatabankLock* HeldFor(std::string_view path);

 private:
  std::string path_;
  bool exists_ = false;
  DatabankLock* owner_ = nullptr;  // the outer lock when this one is shared
  DatabankTransaction* transaction_ = nullptr;
  int64_t lockedModifiedNs_ = 0;
  std::vector<platform::FileLock> locks_;
};

}  // namespace Data
