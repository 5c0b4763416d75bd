/*
 * Wraps an Env so that each file, lock and spawn call first passes through Enter. Enter counts and
 * records the call, runs the test's hook, and decides whether the call fails, is refused as by a
 * stopped process, or goes on to the wrapped Env. Open handles are mapped to their paths and
 * positions, so later calls can be named and reads shaped by file offset. Each generation answers
 * to one simulated process number.
 */
#include "tests/support/fault_env.h"

#include <algorithm>

namespace test {
namespace {

// Process numbers of the simulated processes: above any the host gives.
constexpr long kFirstSimulatedPid = 1L << 30;

}  // namespace

FaultEnv::FaultEnv(platform::Env& target) : EnvWrapper(target) {}

void FaultEnv::FailAt(int k, platform::HostError error, bool torn) {
  failAt_ = k;
  error_ = error;
  torn_ = torn;
}

void FaultEnv::StopAfter(int k) {
  stopAfter_ = k;
}

// The record flag, recorded list, hook and read shaping are left as they were. Bumping generation_
// changes ProcessId, so the previous simulated process reads as ended.
void FaultEnv::Revive() {
  calls_ = 0;
  failAt_ = 0;
  stopAfter_ = 0;
  stopped_ = false;
  failNextWrite_ = false;
  ++generation_;
}

platform::HostError FaultEnv::Enter(const char* call, const std::string& path) {
  // What the test itself does at a call goes through as it is.
  if (acting_) return {};
  // A stopped process is refused before counting, so calls() stays at the call where it stopped.
  if (stopped_) return platform::HostError::kIo;
  ++calls_;
  if (record) recorded.push_back(std::string(call) + " " + path);
  // The hook runs before the stop and fail checks, so it also sees the call that is about to fail
  // or stop the process.
  if (before) {
    acting_ = true;
    before(call, path);
    acting_ = false;
  }
  // With StopAfter(3), calls 1 to 3 go through, and call 4 sets stopped_ and is refused; every
  // later call is refused at the top.
  if (stopAfter_ > 0 && calls_ > stopAfter_) {
    stopped_ = true;
    return platform::HostError::kIo;
  }
  // A torn fault lets its call through here and Write halves it. A torn fault on any other call,
  // or on a one-byte write, fails nothing.
  if (calls_ == failAt_ && !torn_) return error_;
  return {};
}

const std::string& FaultEnv::PathOf(platform::FileHandle file) const {
  static const std::string none;
  auto it = opened_.find(file);
  return it == opened_.end() ? none : it->second;
}

platform::HostError FaultEnv::Open(const std::string& path, unsigned flags,
                                   platform::FileHandle& file) {
  file = platform::FileHandle();
  if (platform::HostError error = Enter("open", path)) return error;
  platform::HostError result = target().Open(path, flags, file);
  if (!result) {
    opened_[file] = path;
    positions_[file] = 0;
  }
  return result;
}

platform::HostError FaultEnv::Close(platform::FileHandle file) {
  // A dead process's opens are closed by the host all the same.
  std::string path = PathOf(file);
  opened_.erase(file);
  positions_.erase(file);
  // When stopped, Enter's kIo is not passed on and the handle is closed on the wrapped Env, as the
  // host closes a dead process's files. An injected failure still closes the handle but reports
  // the error.
  if (platform::HostError error = Enter("close", path); error && !stopped_) {
    (void)target().Close(file);
    return error;
  }
  return target().Close(file);
}

platform::HostError FaultEnv::ShapeRead(const std::string& path, uint64_t at, size_t& size) const {
  // An empty readPath matches every path. With readFailsAt 100, a 50-byte read at 90 shrinks to 10
  // bytes, and a read at 100 fails with readError.
  if (!path.ends_with(readPath)) return {};
  if (readMost > 0) size = std::min(size, readMost);
  if (at >= readFailsAt && size > 0) return readError;
  size = static_cast<size_t>(std::min<uint64_t>(size, readFailsAt - at));
  return {};
}

platform::HostError FaultEnv::Read(platform::FileHandle file, char* data, size_t size,
                                   int64_t offset, size_t& done) {
  done = 0;
  const std::string& path = PathOf(file);
  if (platform::HostError error = Enter("read", path)) return error;
  uint64_t& position = positions_[file];
  // A negative offset reads at the handle's own position, which is tracked here so ShapeRead sees
  // the true file offset.
  const uint64_t at = offset < 0 ? position : static_cast<uint64_t>(offset);
  if (platform::HostError error = ShapeRead(path, at, size)) return error;
  platform::HostError error = target().Read(file, data, size, offset, done);
  if (offset < 0) position += done;
  return error;
}

platform::HostError FaultEnv::Write(platform::FileHandle file, const char* data, size_t size,
                                    int64_t offset, size_t& done) {
  done = 0;
  if (platform::HostError error = Enter("write", PathOf(file))) return error;
  // This is the second half of a torn write: the next write after the halved one fails with the
  // fault's error and never reaches the disk.
  if (failNextWrite_) {
    failNextWrite_ = false;
    return error_;
  }
  if (calls_ == failAt_ && torn_ && size > 1) {
    failNextWrite_ = true;
    size /= 2;
  }
  platform::HostError error = target().Write(file, data, size, offset, done);
  if (offset < 0) positions_[file] += done;
  return error;
}

platform::HostError FaultEnv::Sync(platform::FileHandle file) {
  if (platform::HostError error = Enter("sync", PathOf(file))) return error;
  // The call is counted and checked for faults either way; with realSync off, the flush reports
  // success without reaching the wrapped Env.
  return realSync ? target().Sync(file) : platform::HostError();
}

platform::HostError FaultEnv::Truncate(platform::FileHandle file, uint64_t length) {
  if (platform::HostError error = Enter("truncate", PathOf(file))) return error;
  return target().Truncate(file, length);
}

platform::HostError FaultEnv::StatOpen(platform::FileHandle file, platform::HostStat& stat) {
  if (platform::HostError error = Enter("stat", PathOf(file))) return error;
  return target().StatOpen(file, stat);
}

platform::HostError FaultEnv::StatPath(const std::string& path, bool followLinks,
                                       platform::HostStat& stat) {
  if (platform::HostError error = Enter("stat", path)) return error;
  return target().StatPath(path, followLinks, stat);
}

platform::HostError FaultEnv::Lock(platform::FileHandle file, platform::LockRequest request) {
  if (platform::HostError error = Enter("lock", PathOf(file))) return error;
  return target().Lock(file, request);
}

platform::HostError FaultEnv::SetModified(platform::FileHandle file, int64_t modifiedNs) {
  if (platform::HostError error = Enter("set time", PathOf(file))) return error;
  return target().SetModified(file, modifiedNs);
}

platform::HostError FaultEnv::KeepAccess(platform::FileHandle file,
                                         const platform::HostStat& former, bool narrow) {
  if (platform::HostError error = Enter("keep access", PathOf(file))) return error;
  return target().KeepAccess(file, former, narrow);
}

platform::HostError FaultEnv::Rename(const std::string& from, const std::string& to, bool replace) {
  if (platform::HostError error = Enter("rename", from)) return error;
  return target().Rename(from, to, replace);
}

platform::HostError FaultEnv::Link(const std::string& existing, const std::string& newName) {
  if (platform::HostError error = Enter("link", existing)) return error;
  return target().Link(existing, newName);
}

platform::HostError FaultEnv::Remove(const std::string& path) {
  if (platform::HostError error = Enter("remove", path)) return error;
  return target().Remove(path);
}

platform::HostError FaultEnv::MakeFolder(const std::string& path, bool usersAlone) {
  if (platform::HostError error = Enter("make folder", path)) return error;
  return target().MakeFolder(path, usersAlone);
}

platform::HostError FaultEnv::ListFolder(const std::string& path, std::vector<std::string>& names) {
  names.clear();
  if (platform::HostError error = Enter("list folder", path)) return error;
  return target().ListFolder(path, names);
}

platform::HostError FaultEnv::ReadLink(const std::string& path, std::string& target) {
  if (platform::HostError error = Enter("read link", path)) return error;
  // Qualified because the parameter named target hides the inherited target().
  return EnvWrapper::target().ReadLink(path, target);
}

platform::HostError FaultEnv::Spawn(const std::string& program,
                                    const std::vector<std::string>& argv,
                                    const std::vector<std::string>& env, long& pid) {
  pid = 0;
  if (platform::HostError error = Enter("spawn", program)) return error;
  return target().Spawn(program, argv, env, pid);
}

bool FaultEnv::ProcessAlive(long pid) {
  // Simulated numbers are alive only for the current generation: after one Revive,
  // kFirstSimulatedPid reads as ended and kFirstSimulatedPid + 1 is alive.
  if (pid >= kFirstSimulatedPid) return pid == ProcessId();
  return target().ProcessAlive(pid);
}

long FaultEnv::ProcessId() {
  return kFirstSimulatedPid + generation_;
}

}  // namespace test
