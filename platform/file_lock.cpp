#include "platform/file_lock.h"

#include <optional>

#include "platform/failure.h"
#include "platform/file_info.h"
#include "platform/file_names.h"
#include "platform/file_system.h"
#include "platform/open_regular.h"
#include "platform/paths.h"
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

bool NoLocksHere(HostError error) {
  return error == HostError::kNoLocks || error == HostError::kNotSupported ||
         error == HostError::kInvalid;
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

FileLock::FileLock(FileLock&& other) noexcept
    : file_(std::move(other.file_)), info_(other.info_), network_(std::move(other.network_)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    Release();
    file_ = std::move(other.file_);
    info_ = other.info_;
    network_ = std::move(other.network_);
  }
  return *this;
}

void FileLock::Release() {
  if (!file_.isOpen()) {
    network_.Release();
    return;
  }
  file_.Abandon();
  network_.Release();
  auto& locked = state().lockedFiles;
  // A lock taken before the state was reset is no longer counted.
  auto held = locked.find(KeyOf(info_));
  if (held != locked.end() && --held->second <= 0) locked.erase(held);
}

namespace {

// What this machine keeps of another machine's file may be older than its
// last write: the open is made to look again, so the read sees it whole.
void LookAfresh(const HostFile& file, const FileInfo& info) {
  if (!info.isRegular()) return;
  // A device known already costs one look-up: this runs at every read.
  const auto& known = state().fileSystems;
  const auto it = known.find(info.device);
  const FileSystemKind kind =
      it != known.end() ? it->second.kind : FileSystemOf(file.path(), info).kind;
  if (!SharedBetweenMachines(kind)) return;
  (void)CurrentEnv().Revalidate(file.handle());
}

}  // namespace

void LockForReading(const HostFile& file, const FileInfo& info) {
  LookAfresh(file, info);
  if (!info.isRegular() || state().lockedFiles.contains(KeyOf(info))) return;
  HostError error = CurrentEnv().Lock(file.handle(), LockRequest::kShared);
  if (error && !NoLocksHere(error)) FailHost("lock", file.path(), error);
}

HostError FileLock::SetModified(int64_t modifiedNs) {
  return CurrentEnv().SetModified(file_.handle(), modifiedNs);
}

namespace {

FileLock LockUnder(std::string_view path, const FileSystem& fileSystem, NetworkLock network) {
  HostFile file = OpenRegular(path, kOpenRead, "lock", nullptr, Absent::kStayClosed);
  if (!file.isOpen()) return FileLock();
  // SMB makes the host's lock mandatory: other machines' readers would fail.
  // NFS refuses it for an open made only for reading (kBadHandle).
  if (fileSystem.kind != FileSystemKind::kSmb) {
    const HostError error = CurrentEnv().Lock(file.handle(), LockRequest::kWait);
    if (error && error != HostError::kBadHandle && !NoLocksHere(error))
      FailHost("lock", path, error);
  }
  // What this machine keeps of the file's length may be older than the last
  // writer's close, and an append would write over its end.
  (void)CurrentEnv().Revalidate(file.handle());
  FileLock lock(std::move(file));
  lock.HoldAlso(std::move(network));
  return lock;
}

// The file system of the folder that holds path, when it is one.
std::optional<FileSystem> FolderFileSystem(std::string_view path) {
  const std::string folder = HostFolderOf(LocateHostPath(path));
  HostStat stat;
  if (CurrentEnv().StatPath(folder, true, stat) || stat.kind != FileKind::kFolder)
    return std::nullopt;
  return FileSystemOfHost(folder, FileInfo(stat));
}

// A name found missing on a network file system may be in the middle of
// another machine's rename, which some clients make in two steps when the
// file is open there (FUSE moves it to a hidden name first): only a look
// under the lock file, which every renaming writer holds, tells.
FileLock LockMissingFile(std::string_view path) {
  const std::optional<FileSystem> folder = FolderFileSystem(path);
  if (!folder || !SharedBetweenMachines(folder->kind)) return FileLock();
  return LockUnder(path, *folder, NetworkLock::Take(path));
}

}  // namespace

FileLock LockFile(std::string_view path) {
  FileInfo opened;
  HostFile file = OpenRegular(path, kOpenRead, "lock", &opened, Absent::kStayClosed);
  if (!file.isOpen()) return LockMissingFile(path);
  const FileSystem fileSystem = FileSystemOf(path, opened);
  if (SharedBetweenMachines(fileSystem.kind)) {
    file.Abandon();
    WarnOfNetworkFileSystem(path, opened.device, fileSystem.kind);
    return LockUnder(path, fileSystem, NetworkLock::Take(path));
  }
  HostError error = CurrentEnv().Lock(file.handle(), LockRequest::kWait);
  if (error && !NoLocksHere(error)) FailHost("lock", path, error);
  // Looked at once locked, so the time stamp is the one after any writer
  // before us.
  return FileLock(std::move(file));
}

FileLock LockFileUnder(std::string_view path, NetworkLock network) {
  FileInfo opened;
  HostFile file = OpenRegular(path, kOpenRead, "lock", &opened, Absent::kStayClosed);
  if (!file.isOpen()) return FileLock();
  const FileSystem fileSystem = FileSystemOf(path, opened);
  file.Abandon();
  return LockUnder(path, fileSystem, std::move(network));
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
