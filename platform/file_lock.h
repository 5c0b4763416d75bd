// Advisory locks on whole files between the processes of this system. A lock
// belongs to one open of the file (flock), so the host releases it when the
// process ends in any way, a killed one included, and two opens in one
// process exclude each other just as two processes do. A lock follows the
// file and not its name: code that replaces files under a name takes the
// lock with LockCurrentFile, which checks after locking that the name still
// denotes the file it locked.
//
// Readers take the shared lock for the length of their read (LockForReading),
// so a read never meets a writer's in-place write half done: the host does
// not make a read atomic against a write to the same page. A process that
// holds a file's lock reads it without waiting for the shared lock, which
// its own lock would withhold from it for ever.
//
// On a network file system the host's lock leaves other machines free, so
// a writer there waits for the lock file beside the file (network_lock.h)
// and then opens the file afresh: the file it opened before may have been
// replaced by another machine since, which this machine cannot tell by the
// name (FUSE numbers files by name), and an open made after the last
// writer's close sees its writes (close-to-open). Its host lock is taken as
// well where it is advisory (FUSE, NFS), for the readers of this machine.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/file_info.h"
#include "platform/host_file.h"
#include "platform/network_lock.h"

namespace platform {

class FileLock {
 public:
  FileLock() = default;
  // Takes over an open whose lock is held (or that stays unlocked on a host
  // without locks), and looks at the file: a lock always knows its file.
  explicit FileLock(HostFile file);
  ~FileLock();
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool held() const { return file_.isOpen(); }
  // The open that holds the lock; the locked file can be read through it.
  FileHandle handle() const { return file_.handle(); }
  // The locked file as it was when the lock was taken.
  const FileInfo& info() const { return info_; }
  uint64_t device() const { return info_.device; }
  uint64_t inode() const { return info_.inode; }
  // Sets the locked file's modification time; returns the host's reason, if any.
  HostError SetModified(int64_t modifiedNs);
  // Whether the lock is a lock file, as on a network file system.
  bool acrossMachines() const { return network_.held(); }
  // Adds the lock file that excludes other machines; released after the
  // open, so the last write is closed before another machine may begin.
  void HoldAlso(NetworkLock network) { network_ = std::move(network); }
  void Release();

 private:
  HostFile file_;
  FileInfo info_;
  NetworkLock network_;
};

// Opens the regular file at path for reading and waits until that open holds
// the file's exclusive lock. When no file exists at path the lock holds
// nothing; a folder, FIFO, socket or device at path is a failure. On a file
// system without locks the file is only opened, and the writer goes on
// unlocked.
FileLock LockFile(std::string_view path);
// Waits until the open regular file, which a reader opened and looked at
// (info), holds the file's shared lock, unless this process holds a lock of
// that file itself. On a file system without locks the reader goes on
// unlocked. The lock lasts as long as the open. info stays as it was before
// the lock: a writer that changes the file meanwhile gives it a later
// signature, so what the reader keeps under info is never trusted for a
// content older than the one it read.
void LockForReading(const HostFile& file, const FileInfo& info);
// The lock of the file at path on a network file system for a writer that
// holds its lock file (network) already, as the maker of a new file does.
FileLock LockFileUnder(std::string_view path, NetworkLock network);
// Whether path names the very file that lock holds.
bool NamesLockedFile(std::string_view path, const FileLock& lock);
// The lock of the file that path names now: a writer that replaces the file
// while this one waits leaves its successor under the name, which is then
// locked in its place. Holds nothing when no file exists at path.
FileLock LockCurrentFile(std::string_view path);

}  // namespace platform
