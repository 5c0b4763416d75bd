#include "platform/staged_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/failure.h"
#include "platform/paths.h"

namespace platform {

StagedFile::StagedFile(std::string_view target) : target_(target) {
  EnsureDriveFolder(target);
  hostTarget_ = LocateHostPath(target);
  std::string stem = hostTarget_ + "." + std::to_string(ProcessId());
  // A name left by a killed process that had this number is passed over.
  for (int attempt = 1;; ++attempt) {
    hostPath_ = stem + (attempt == 1 ? "" : "-" + std::to_string(attempt)) + ".new";
    fd_ = ::open(hostPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) return;
    if (errno == EINTR) {
      --attempt;
      continue;
    }
    if (errno != EEXIST || attempt >= 1000)
      FailErrno("create", std::string(target) + ".new", errno);
  }
}

StagedFile::~StagedFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!placed_) ::unlink(hostPath_.c_str());
}

void StagedFile::Write(std::string_view text) {
  const char* data = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(fd_, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      FailErrno("write", target_, errno);
    }
    data += n;
    left -= static_cast<size_t>(n);
  }
}

void StagedFile::Close() {
  if (fd_ < 0) return;
  int result = ::close(fd_);
  fd_ = -1;
  if (result != 0 && errno != EINTR) FailErrno("close", target_, errno);
}

FileLock StagedFile::Lock() {
  int fd = ::open(hostPath_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) FailErrno("lock", target_, errno);
  FileLock lock(fd);
  // Nobody else knows the name yet, so the lock is free; a host without
  // locks leaves the file unlocked, as LockFile does.
  (void)::flock(fd, LOCK_EX | LOCK_NB);
  return lock;
}

void StagedFile::Replace() {
  Close();
  if (::rename(hostPath_.c_str(), hostTarget_.c_str()) != 0) FailErrno("replace", target_, errno);
  placed_ = true;
}

bool StagedFile::PlaceIfAbsent() {
  Close();
  if (::renameat2(AT_FDCWD, hostPath_.c_str(), AT_FDCWD, hostTarget_.c_str(), RENAME_NOREPLACE) ==
      0) {
    placed_ = true;
    return true;
  }
  int error = errno;
  if (error == EINVAL || error == ENOSYS) {
    // File systems without an exclusive rename: a hard link fails when the name exists.
    if (::link(hostPath_.c_str(), hostTarget_.c_str()) == 0) {
      ::unlink(hostPath_.c_str());
      placed_ = true;
      return true;
    }
    error = errno;
  }
  if (error == EEXIST) return false;
  FailErrno("create", target_, error);
}

}  // namespace platform
