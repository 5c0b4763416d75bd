#include "platform/file_lock.h"

#include <cerrno>

#include "platform/failure.h"
#include "platform/files.h"

namespace platform {
namespace {

// Each retry follows another writer's replacement of the file, so this is
// reached only when the name keeps changing without end.
constexpr int kLockAttempts = 10000;

}  // namespace

FileLock::FileLock(HostFile file) : file_(std::move(file)) {
  if (file_.isOpen()) info_ = FileInfo(file_.Stat());
}

int FileLock::SetModified(int64_t modifiedNs) {
  return CurrentEnv().SetModified(file_.fd(), modifiedNs);
}

FileLock LockFile(std::string_view path) {
  HostFile file = OpenRegular(path, kOpenRead, "lock", nullptr, Absent::kStayClosed);
  if (!file.isOpen()) return FileLock();
  int error = CurrentEnv().Lock(file.fd(), LockRequest::kWait);
  if (error != 0 && error != ENOLCK && error != EOPNOTSUPP && error != EINVAL)
    FailErrno("lock", path, error);
  // Looked at once locked, so the time stamp is the one after any writer
  // before us.
  return FileLock(std::move(file));
}

bool NamesLockedFile(std::string_view path, const FileLock& lock) {
  FileInfo info = Stat(path);
  return info.IsFile() && info.device == lock.device() && info.inode == lock.inode();
}

FileLock LockCurrentFile(std::string_view path) {
  for (int attempt = 1;; ++attempt) {
    FileLock lock = LockFile(path);
    if (!lock.held() || NamesLockedFile(path, lock)) return lock;
    if (attempt == kLockAttempts) Fail("lock", path, "the file kept being replaced");
  }
}

}  // namespace platform
