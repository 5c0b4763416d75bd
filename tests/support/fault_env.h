// A host that goes wrong on purpose, in the manner of LevelDB's fault
// injection Env and SQLite's test VFS. It counts the calls made through it
// into the file system and its locks, and at the call a test chooses it
// fails that call with a host error (a write may first go out in part, as
// a full disk does it), or stops dead after it as a killed process would:
// nothing after that call reaches the disk, while the opens of the "dead"
// process are still closed and their locks dropped, as the host does when a
// process ends. A test can also act just before any counted call, to play
// another program at an exact point of an operation.
//
// Each FaultEnv is one process to the code above it: it has a process
// number of its own, and after a stop Revive() makes it a new process, for
// which the one that stopped has ended.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "platform/env.h"

namespace test {

class FaultEnv : public platform::EnvWrapper {
 public:
  explicit FaultEnv(platform::Env& target);

  // The k-th counted call (from 1) fails with error and changes nothing;
  // with torn, a write first writes half of its bytes and the call after
  // it fails.
  void FailAt(int k, platform::HostError error, bool torn = false);
  // Every counted call after the k-th is refused with kIo and changes
  // nothing.
  void StopAfter(int k);
  bool stopped() const { return stopped_; }
  // A new process: counting starts again, nothing fails, and the process
  // that stopped has ended.
  void Revive();
  // Counted calls so far.
  int calls() const { return calls_; }
  // Each counted call as "<call> <path>", when record is set.
  bool record = false;
  std::vector<std::string> recorded;
  // Whether flushes reach the disk; tests of faults, which never lose power,
  // may spare the disk the time they take.
  bool realSync = true;

  // Reads of the files whose host path ends with readPath (every file when
  // it is empty), as FUSE and network file systems may give them: each read
  // gives at most readMost bytes (0: as many as the host gives), and a read
  // at or past byte readFailsAt of the file fails with readError, while one
  // that would cross that byte stops short of it.
  std::string readPath;
  size_t readMost = 0;
  uint64_t readFailsAt = UINT64_MAX;
  platform::HostError readError = platform::HostError::kIo;

  // Called before each counted call with a short name of the call ("open",
  // "write", "rename", ...) and the host path it concerns (for calls on an
  // open file, the path it was opened under). The calls it makes itself go
  // through uncounted.
  std::function<void(const std::string& call, const std::string& path)> before;

  platform::HostError Open(const std::string& path, unsigned flags,
                           platform::FileHandle& file) override;
  platform::HostError Close(platform::FileHandle file) override;
  platform::HostError Read(platform::FileHandle file, char* data, size_t size, int64_t offset,
                           size_t& done) override;
  platform::HostError Write(platform::FileHandle file, const char* data, size_t size,
                            int64_t offset, size_t& done) override;
  platform::HostError Sync(platform::FileHandle file) override;
  platform::HostError Truncate(platform::FileHandle file, uint64_t length) override;
  platform::HostError StatOpen(platform::FileHandle file, platform::HostStat& stat) override;
  platform::HostError StatPath(const std::string& path, bool followLinks,
                               platform::HostStat& stat) override;
  platform::HostError Lock(platform::FileHandle file, platform::LockRequest request) override;
  platform::HostError SetModified(platform::FileHandle file, int64_t modifiedNs) override;
  platform::HostError KeepAccess(platform::FileHandle file, const platform::HostStat& former,
                                 bool narrow) override;
  platform::HostError Rename(const std::string& from, const std::string& to, bool replace) override;
  platform::HostError Link(const std::string& existing, const std::string& newName) override;
  platform::HostError Remove(const std::string& path) override;
  platform::HostError MakeFolder(const std::string& path, bool usersAlone) override;
  platform::HostError ListFolder(const std::string& path, std::vector<std::string>& names) override;
  platform::HostError ReadLink(const std::string& path, std::string& target) override;
  platform::HostError Spawn(const std::string& program, const std::vector<std::string>& argv,
                            const std::vector<std::string>& env, long& pid) override;
  bool ProcessAlive(long pid) override;
  long ProcessId() override;

 private:
  // Counts a call; returns the error it must fail with, or none to carry it out.
  platform::HostError Enter(const char* call, const std::string& path);
  const std::string& PathOf(platform::FileHandle file) const;
  // The read of up to size bytes at at, as readMost and readFailsAt shape
  // it for the file at path.
  platform::HostError ShapeRead(const std::string& path, uint64_t at, size_t& size) const;

  int calls_ = 0;
  int failAt_ = 0;
  platform::HostError error_;
  bool torn_ = false;
  bool failNextWrite_ = false;
  int stopAfter_ = 0;
  bool stopped_ = false;
  bool acting_ = false;
  long generation_ = 0;
  std::map<platform::FileHandle, std::string> opened_;
  std::map<platform::FileHandle, uint64_t> positions_;  // of each open, for reads at its position
};

}  // namespace test
