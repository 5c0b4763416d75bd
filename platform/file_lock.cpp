#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/failure.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace platform {

FileLock::FileLock(int fd) : fd_(fd) {
  struct stat st;
  if (::fstat(fd, &st) == 0) {
    device_ = st.st_dev;
    inode_ = st.st_ino;
    modifiedNs_ = static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    isDirectory_ = S_ISDIR(st.st_mode);
    length_ = static_cast<uint64_t>(st.st_size);
    isRegular_ = S_ISREG(st.st_mode);
  }
}

FileLock::~FileLock() {
  Release();
}

FileLock::FileLock(FileLock&& other) noexcept
    : isDirectory_(other.isDirectory_),
      fd_(other.fd_),
      device_(other.device_),
      inode_(other.inode_),
      modifiedNs_(other.modifiedNs_),
      length_(other.length_),
      isRegular_(other.isRegular_) {
  other.fd_ = -1;
}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    Release();
    isDirectory_ = other.isDirectory_;
    fd_ = other.fd_;
    device_ = other.device_;
    inode_ = other.inode_;
    modifiedNs_ = other.modifiedNs_;
    length_ = other.length_;
    isRegular_ = other.isRegular_;
    other.fd_ = -1;
  }
  return *this;
}

void FileLock::Release() {
  // Closing the last descriptor of the open releases its lock.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

FileLock LockFile(std::string_view path) {
  // The exact name first: looking for the file without regard to letter
  // case is needed only when that name is missing.
  auto open = [](const std::string& host) {
    int fd;
    do {
      fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
  };
  std::string host = HostPathOf(path);
  int fd = open(host);
  int openError = fd < 0 ? errno : 0;
  if (fd < 0 && (openError == ENOENT || openError == ENOTDIR)) {
    std::string located = LocateHostPath(path);
    if (located != host) {
      fd = open(located);
      openError = fd < 0 ? errno : 0;
    }
  }
  if (fd < 0) {
    if (openError == ENOENT || openError == ENOTDIR) return FileLock();
    FailErrno("lock", path, openError);
  }
  int result;
  do {
    result = ::flock(fd, LOCK_EX);
  } while (result != 0 && errno == EINTR);
  if (result != 0 && errno != ENOLCK && errno != EOPNOTSUPP && errno != EINVAL) {
    int error = errno;
    ::close(fd);
    FailErrno("lock", path, error);
  }
  // Taken now, so the time stamp is the one after any writer before us; the
  // same look tells a folder (which flock locks as well) from a file.
  FileLock lock(fd);
  if (lock.isDirectory_) Fail("lock", path, "Is a directory");
  return lock;
}

bool NamesLockedFile(std::string_view path, const FileLock& lock) {
  FileInfo info = Stat(path);
  return info.IsFile() && info.device == lock.device() && info.inode == lock.inode();
}

}  // namespace platform
