#include "platform/file_lock.h"

#include <cerrno>

#include "platform/failure.h"
#include "platform/files.h"
#include "platform/state.h"

namespace platform {
namespace {

// Each retry follows another writer's replacement of the file, so this is
// reached only when the name keeps changing without end.
constexpr int kLockAttempts = 10000;

using FileKey = std::pair<uint64_t, uint64_t>;

FileKey KeyOf(const FileInfo& info) {
  return {info.device, info.inode};
}

bool NoLocksHere(int error) {
  return error == ENOLCK || error == EOPNOTSUPP || error == EINVAL;
}

}  // namespace

FileLock::FileLock(HostFile file) : file_(std::move(file)) {
  if (!file_.isOpen()) return;
  try {
    info_ = FileInfo(file_.Stat());
  } catch (...) {
    file_.Abandon();
    throw;
  }
  ++state().lockedFiles[KeyOf(info_)];
}

FileLock::~FileLock() {
  Release();
}

FileLock::FileLock(FileLock&& other) noexcept : file_(std::move(other.file_)), info_(other.info_) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    Release();
    file_ = std::move(other.file_);
    info_ = other.info_;
  }
  return *this;
}

void FileLock::Release() {
  if (!file_.isOpen()) return;
  file_.Abandon();
  auto& locked = state().lockedFiles;
  // A lock taken before the state was reset is no longer counted.
  auto held = locked.find(KeyOf(info_));
  if (held != locked.end() && --held->second <= 0) locked.erase(held);
}

void LockForReading(const HostFile& file, const FileInfo& info) {
  if (!info.isRegular() || state().lockedFiles.contains(KeyOf(info))) return;
  int error = CurrentEnv().Lock(file.fd(), LockRequest::kShared);
  if (error != 0 && !NoLocksHere(error)) FailErrno("lock", file.path(), error);
}

int FileLock::SetModified(int64_t modifiedNs) {
  return CurrentEnv().SetModified(file_.fd(), modifiedNs);
}

FileLock LockFile(std::string_view path) {
  HostFile file = OpenRegular(path, kOpenRead, "lock", nullptr, Absent::kStayClosed);
  if (!file.isOpen()) return FileLock();
  int error = CurrentEnv().Lock(file.fd(), LockRequest::kWait);
  if (error != 0 && !NoLocksHere(error)) FailErrno("lock", path, error);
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
