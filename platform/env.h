// The host as one interface, in the manner of LevelDB's Env: every call this
// system makes into the host's files, locks, clock and processes goes through
// the Env in use. Env::Default() is the real host. Tests put a wrapper in its
// place that fails a chosen call, stops dead after it or acts at it, so the
// paths of a fault or a race are ordinary tests. Paths here are host paths;
// the calls return the host's reason as a HostError (host_error.h), in this
// system's own codes, and never throw, so that the layer above decides what
// a failure means.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/host_error.h"

namespace platform {

enum class FileKind {
  kMissing,
  kRegular,
  kFolder,
  kLink,
  kFifo,
  kSocket,
  kCharDevice,
  kBlockDevice
};

struct HostStat {
  FileKind kind = FileKind::kMissing;
  // The host's own account of who may do what: the permission bits (07777)
  // and the owning user and group on POSIX. Only the host reads them; the
  // layers above ask the Env's questions of ownership instead.
  uint32_t mode = 0;
  uint32_t owner = 0;
  uint32_t group = 0;
  uint64_t length = 0;
  int64_t modifiedNs = 0;  // nanoseconds since the epoch
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t links = 0;
};

// An open file as the host gives it: a descriptor on POSIX, a handle on
// Windows. Only the host looks inside; the layers above hold it, compare it
// and give it back.
class FileHandle {
 public:
  constexpr FileHandle() = default;
  constexpr explicit FileHandle(intptr_t value) : value_(value) {}
  constexpr bool isOpen() const { return value_ != kClosed; }
  // The host's own value, for the host alone.
  constexpr intptr_t value() const { return value_; }
  friend constexpr auto operator<=>(const FileHandle&, const FileHandle&) = default;

 private:
  static constexpr intptr_t kClosed = -1;
  intptr_t value_ = kClosed;
};

// How a file is opened. Every open is close-on-exec, never makes a terminal
// the process's own, and never waits: a FIFO opens at once, so the caller can
// look at what it opened before reading a byte of it.
enum OpenFlags : unsigned {
  kOpenRead = 1u << 0,
  kOpenWrite = 1u << 1,
  kOpenAppend = 1u << 2,     // writes go to the end; implies kOpenWrite
  kOpenCreate = 1u << 3,     // creates a missing file
  kOpenExclusive = 1u << 4,  // with kOpenCreate: fails when the name exists
  kOpenNoFollow = 1u << 5,   // a link as the last name is not followed
  kOpenFolder = 1u << 6,     // opens a folder, for flushing its names
};

// kWait and kTry ask for the exclusive lock; kShared waits for a shared
// one, which excludes only an exclusive lock.
enum class LockRequest { kWait, kTry, kRelease, kShared };

class Env {
 public:
  // The real host.
  static Env& Default();
  virtual ~Env() = default;

  // Files.
  virtual HostError Open(const std::string& path, unsigned flags, FileHandle& file) = 0;
  virtual HostError Close(FileHandle file) = 0;
  // One read or write of up to size bytes, at offset or, when offset is
  // negative, at the open's position; done says how many bytes it moved.
  virtual HostError Read(FileHandle file, char* data, size_t size, int64_t offset,
                         size_t& done) = 0;
  virtual HostError Write(FileHandle file, const char* data, size_t size, int64_t offset,
                          size_t& done) = 0;
  // Flushes the file's bytes and its metadata to the disk.
  virtual HostError Sync(FileHandle file) = 0;
  virtual HostError Truncate(FileHandle file, uint64_t length) = 0;
  virtual HostError StatOpen(FileHandle file, HostStat& stat) = 0;
  // Asks the file system afresh for the open file's length and times, past
  // what this machine keeps of them (FUSE and NFS keep them for a while), so
  // that the next StatOpen and the reads see another machine's last write.
  virtual HostError Revalidate(FileHandle file) = 0;
  // A missing file is kNotFound; with followLinks false, a link describes itself.
  virtual HostError StatPath(const std::string& path, bool followLinks, HostStat& stat) = 0;
  // The host's advisory lock on the whole file, held by this open.
  virtual HostError Lock(FileHandle file, LockRequest request) = 0;
  virtual HostError SetModified(FileHandle file, int64_t modifiedNs) = 0;
  // Gives file, made to replace the file that former describes, that file's
  // owner and permissions as far as this user may; when narrow, or when it
  // cannot stay another user's, it is no more open than a new file is made.
  virtual HostError KeepAccess(FileHandle file, const HostStat& former, bool narrow) = 0;

  // Names.
  // Renames from to to; with replace false it fails (kExists) when to
  // exists, and with kInvalid where the file system cannot rename so.
  virtual HostError Rename(const std::string& from, const std::string& to, bool replace) = 0;
  // Gives an existing file the second name newName; fails when it exists.
  virtual HostError Link(const std::string& existing, const std::string& newName) = 0;
  virtual HostError Remove(const std::string& path) = 0;
  // Makes a folder as new folders are made there; with usersAlone, one that
  // no other user may enter.
  virtual HostError MakeFolder(const std::string& path, bool usersAlone) = 0;
  virtual HostError ListFolder(const std::string& path, std::vector<std::string>& names) = 0;
  virtual HostError ReadLink(const std::string& path, std::string& target) = 0;
  // The type number of the file system that holds path, as the host names
  // its file systems (statfs's f_type on Linux).
  virtual HostError FileSystemType(const std::string& path, int64_t& type) = 0;

  // Clock: the local date and time of day.
  virtual LocalTime Now() = 0;
  virtual void Sleep(double seconds) = 0;
  // The time, as nanoseconds since the epoch, on the clock that the host
  // stamps file times with: a coarse clock that moves once a tick and may
  // lag the real time by more when the machine is busy. A change made
  // after this reading gets a time no earlier than it.
  virtual int64_t StampClockNs() = 0;
  // How far behind the real time the host's stamps of file times may lag:
  // the tick of the coarse clock that they are read from.
  virtual int64_t TimestampTickNs() = 0;

  // Processes.
  // Starts the program file with argv (its own name first) and env, without
  // waiting for it; pid is its process number.
  virtual HostError Spawn(const std::string& program, const std::vector<std::string>& argv,
                          const std::vector<std::string>& env, long& pid) = 0;
  virtual bool ProcessAlive(long pid) = 0;
  virtual long ProcessId() = 0;
  // The name of this machine (its host name), which tells the machines that
  // share a network file system apart.
  virtual std::string MachineName() = 0;

  // The user and the rights of other users, as the host's accounts and
  // permissions mean them.
  // The number of the user this process acts for (its effective user id).
  virtual uint32_t UserId() = 0;
  // The user's home folder as the host's account database gives it;
  // kNotFound when it names none.
  virtual HostError UserHome(std::string& home) = 0;
  // Whether the file that stat describes belongs to this user.
  virtual bool UsersOwn(const HostStat& stat) = 0;
  // Who owns the file that stat describes, for a failure: "user alice (1001)".
  virtual std::string OwnerOf(const HostStat& stat) = 0;
  // Whether another user may make, remove or replace names in the folder at
  // path (a host path), which stat describes.
  virtual bool OthersMayChangeNames(const std::string& path, const HostStat& stat) = 0;
  // Why the folder that stat describes is not this user's alone (another
  // owns it, or may enter it), for a failure; empty when it is.
  virtual std::string NotPrivate(const HostStat& stat) = 0;
};

// Forwards every call to another Env; a test wrapper overrides what it changes.
class EnvWrapper : public Env {
 public:
  explicit EnvWrapper(Env& target) : target_(target) {}
  Env& target() const { return target_; }

  HostError Open(const std::string& path, unsigned flags, FileHandle& file) override {
    return target_.Open(path, flags, file);
  }
  HostError Close(FileHandle file) override { return target_.Close(file); }
  HostError Read(FileHandle file, char* data, size_t size, int64_t offset, size_t& done) override {
    return target_.Read(file, data, size, offset, done);
  }
  HostError Write(FileHandle file, const char* data, size_t size, int64_t offset,
                  size_t& done) override {
    return target_.Write(file, data, size, offset, done);
  }
  HostError Sync(FileHandle file) override { return target_.Sync(file); }
  HostError Truncate(FileHandle file, uint64_t length) override {
    return target_.Truncate(file, length);
  }
  HostError StatOpen(FileHandle file, HostStat& stat) override {
    return target_.StatOpen(file, stat);
  }
  HostError Revalidate(FileHandle file) override { return target_.Revalidate(file); }
  HostError StatPath(const std::string& path, bool followLinks, HostStat& stat) override {
    return target_.StatPath(path, followLinks, stat);
  }
  HostError Lock(FileHandle file, LockRequest request) override {
    return target_.Lock(file, request);
  }
  HostError SetModified(FileHandle file, int64_t modifiedNs) override {
    return target_.SetModified(file, modifiedNs);
  }
  HostError KeepAccess(FileHandle file, const HostStat& former, bool narrow) override {
    return target_.KeepAccess(file, former, narrow);
  }
  HostError Rename(const std::string& from, const std::string& to, bool replace) override {
    return target_.Rename(from, to, replace);
  }
  HostError Link(const std::string& existing, const std::string& newName) override {
    return target_.Link(existing, newName);
  }
  HostError Remove(const std::string& path) override { return target_.Remove(path); }
  HostError MakeFolder(const std::string& path, bool usersAlone) override {
    return target_.MakeFolder(path, usersAlone);
  }
  HostError ListFolder(const std::string& path, std::vector<std::string>& names) override {
    return target_.ListFolder(path, names);
  }
  HostError ReadLink(const std::string& path, std::string& target) override {
    return target_.ReadLink(path, target);
  }
  HostError FileSystemType(const std::string& path, int64_t& type) override {
    return target_.FileSystemType(path, type);
  }
  LocalTime Now() override { return target_.Now(); }
  void Sleep(double seconds) override { target_.Sleep(seconds); }
  int64_t StampClockNs() override { return target_.StampClockNs(); }
  int64_t TimestampTickNs() override { return target_.TimestampTickNs(); }
  HostError Spawn(const std::string& program, const std::vector<std::string>& argv,
                  const std::vector<std::string>& env, long& pid) override {
    return target_.Spawn(program, argv, env, pid);
  }
  bool ProcessAlive(long pid) override { return target_.ProcessAlive(pid); }
  long ProcessId() override { return target_.ProcessId(); }
  std::string MachineName() override { return target_.MachineName(); }
  uint32_t UserId() override { return target_.UserId(); }
  HostError UserHome(std::string& home) override { return target_.UserHome(home); }
  bool UsersOwn(const HostStat& stat) override { return target_.UsersOwn(stat); }
  std::string OwnerOf(const HostStat& stat) override { return target_.OwnerOf(stat); }
  bool OthersMayChangeNames(const std::string& path, const HostStat& stat) override {
    return target_.OthersMayChangeNames(path, stat);
  }
  std::string NotPrivate(const HostStat& stat) override { return target_.NotPrivate(stat); }

 private:
  Env& target_;
};

// The Env that the system uses now: Env::Default() unless a test put another
// in its place.
Env& CurrentEnv();
// Puts env in place (null: the real host again). The caller keeps env alive
// while it is in use.
void UseEnv(Env* env);

}  // namespace platform
