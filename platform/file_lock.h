// Advisory locks on whole files between the processes of this system. A lock
// belongs to one open of the file (flock), so the host releases it when the
// process ends in any way, a killed one included, and two opens in one
// process exclude each other just as two processes do. A lock follows the
// file and not its name: code that replaces files under a name must check,
// after locking, that the name still denotes the file it locked.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

class FileLock {
 public:
  FileLock() = default;
  // Takes over an open file descriptor whose open holds the lock.
  explicit FileLock(int fd);
  ~FileLock();
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool held() const { return fd_ >= 0; }
  // The open that holds the lock; the locked file can be read through it.
  int fd() const { return fd_; }
  // The identity of the locked file and its modification time when locked.
  uint64_t device() const { return device_; }
  uint64_t inode() const { return inode_; }
  int64_t modifiedNs() const { return modifiedNs_; }
  // The file's length and kind when locked.
  uint64_t length() const { return length_; }
  bool isRegular() const { return isRegular_; }
  void Release();

 private:
  friend FileLock LockFile(std::string_view path);
  bool isDirectory_ = false;
  int fd_ = -1;
  uint64_t device_ = 0;
  uint64_t inode_ = 0;
  int64_t modifiedNs_ = 0;
  uint64_t length_ = 0;
  bool isRegular_ = false;
};

// Opens the file at path for reading and waits until that open holds the
// file's exclusive lock. When no file exists at path the lock holds nothing;
// a folder at path is a failure. On a file system without locks the file is
// only opened, and the writer goes on unlocked.
FileLock LockFile(std::string_view path);
// Whether path names the very file that lock holds.
bool NamesLockedFile(std::string_view path, const FileLock& lock);

}  // namespace platform
