#include "platform/network_lock.h"

#include <algorithm>

#include "platform/failure.h"
#include "platform/file_info.h"
#include "platform/former_file.h"
#include "platform/lease.h"
#include "platform/paths.h"
#include "platform/state.h"
#include "platform/warnings.h"

namespace platform {
namespace {

constexpr std::string_view kRecordStart = "Locked by process ";
// The first look at a lock file's age comes after this much waiting, the
// next ones this far apart (this machine's clock only paces the looks).
constexpr int64_t kFirstAgeLookNs = kSecondNs / 2;
constexpr int64_t kAgeLookEveryNs = kSecondNs;
constexpr double kFirstPollSeconds = 0.001;
constexpr double kLongestPollSeconds = 0.05;
// A refusal to create the lock file while no file has its name is taken for
// a lock file released in between this many times before it counts.
constexpr int kMostRefusals = 100;
constexpr int kBusyRemoveTries = 20;
constexpr double kBusyRemovePauseSeconds = 0.005;

std::string OwnName(const std::string& host, std::string_view what) {
  Env& env = CurrentEnv();
  return host + "." + env.MachineName() + "." + std::to_string(env.ProcessId()) + std::string(what);
}

}  // namespace

HostError ExistsAsReason(HostError error, const std::string& host) {
  if (error != HostError::kNotPermitted && error != HostError::kDenied) return error;
  HostStat stat;
  return !CurrentEnv().StatPath(host, false, stat) ? HostError::kExists : error;
}

std::string ReadRecord(FileHandle handle) {
  std::string record(kMostRecordBytes, '\0');
  size_t total = 0;
  while (total < record.size()) {
    size_t done = 0;
    if (CurrentEnv().Read(handle, record.data() + total, record.size() - total,
                          static_cast<int64_t>(total), done) ||
        done == 0)
      break;
    total += done;
  }
  record.resize(total);
  return record;
}

namespace {

// Puts a lock file that a breaker took by mistake back under its name.
void PutBack(const std::string& aside, const std::string& host) {
  Env& env = CurrentEnv();
  HostError error = env.Rename(aside, host, false);
  if (error == HostError::kInvalid && !env.Link(aside, host)) error = env.Remove(aside);
  if (error) Warn("lock [" + host + "]: a lock file taken by mistake stays at [" + aside + "]");
}

// Removes a file just closed. SMB removes no open file, and FUSE tells the
// file system of a close only after it returns: a refusal as busy is tried
// again for a little while.
HostError RemoveClosed(const std::string& host) {
  Env& env = CurrentEnv();
  HostError error = env.Remove(host);
  for (int tries = 0; error == HostError::kBusy && tries < kBusyRemoveTries; ++tries) {
    env.Sleep(kBusyRemovePauseSeconds);
    error = env.Remove(host);
  }
  return error;
}

}  // namespace

void BreakLeftBehind(const std::string& host, const std::string& record, const HostStat& judged) {
  Env& env = CurrentEnv();
  const std::string aside = OwnName(host, ".broken");
  if (env.Rename(host, aside, true)) return;  // another breaker was first
  FileHandle handle;
  std::string got;
  HostStat now;
  if (!env.Open(aside, kOpenRead | kOpenNoFollow, handle)) {
    got = ReadRecord(handle);
    if (env.StatOpen(handle, now)) now.modifiedNs = -1;
    (void)env.Close(handle);
  }
  // Inode numbers prove nothing here (FUSE numbers files by name), the
  // record does: it names a process, a machine and a time; and the time
  // tells a holder that renewed it between the look and the move.
  if (got != record || now.modifiedNs != judged.modifiedNs) return PutBack(aside, host);
  (void)env.Remove(aside);
}

namespace {

enum class Verdict { kHeld, kGone };

// One look at the lock file that stopped TryCreate; breaks it when left
// behind.
Verdict Judge(const std::string& host, std::string_view path) {
  Env& env = CurrentEnv();
  FileHandle handle;
  if (HostError error = env.Open(host, kOpenRead | kOpenWrite | kOpenNoFollow, handle)) {
    if (error == HostError::kNotFound) return Verdict::kGone;
    FailHost("lock", std::string(path) + std::string(kLockFileSuffix), error);
  }
  HostFile file(handle, host);
  HostStat stat = file.Stat();
  if (stat.kind != FileKind::kRegular)
    Fail("lock", std::string(path) + std::string(kLockFileSuffix),
         "it is " + KindName(stat.kind) + ", not a regular file");
  const std::string record = ReadRecord(handle);
  const std::string machine = RecordedMachine(record);
  if (!machine.empty() && machine == env.MachineName()) {
    const HostError locked = env.Lock(handle, LockRequest::kTry);
    if (locked == HostError::kWouldBlock) return Verdict::kHeld;
    if (!locked) {
      // Closed first: SMB renames no open file.
      file.Abandon();
      BreakLeftBehind(host, record, stat);
      return Verdict::kGone;
    }
  }
  if (!DueForAgeLook(host, stat) || !OlderOnItsClock(host, stat, kStaleLockSeconds))
    return Verdict::kHeld;
  file.Abandon();
  BreakLeftBehind(host, record, stat);
  return Verdict::kGone;
}

}  // namespace

bool LockFileBeside(const std::string& host) {
  const std::string lockFile = host + std::string(kLockFileSuffix);
  HostStat stat;
  return !CurrentEnv().StatPath(lockFile, false, stat) && !HoldsLockFileAt(lockFile);
}

bool SharedBetweenMachines(FileSystemKind kind) {
  return kind == FileSystemKind::kFuse || kind == FileSystemKind::kNfs ||
         kind == FileSystemKind::kSmb;
}

bool SharedBetweenMachines(std::string_view path, const FileInfo& info) {
  return SharedBetweenMachines(FileSystemOf(path, info).kind);
}

bool SharedBetweenMachinesHost(const std::string& host, const FileInfo& info) {
  return SharedBetweenMachines(FileSystemOfHost(host, info).kind);
}

void WarnOfNetworkFileSystem(std::string_view path, uint64_t device, FileSystemKind kind) {
  if (!state().networkWarned.emplace(device, true).second) return;
  std::string text = "[" + std::string(path) + "] lies on " + KindName(kind) +
                     ", a network file system: this machine's locks do not reach other machines, "
                     "so writers wait for lock files (one left behind by another machine is "
                     "broken after " +
                     std::to_string(kStaleLockSeconds) +
                     " seconds), and its times come from another clock, so every read reads the "
                     "file again";
  if (kind == FileSystemKind::kNfs)
    text += "; it needs NFS 3 or later and close-to-open (no nocto)";
  if (kind == FileSystemKind::kSmb)
    text += "; it keeps no second names, and a file open elsewhere cannot be replaced";
  if (kind == FileSystemKind::kFuse && MountType(device) == "fuse.smbnetfs")
    text +=
        "; smbnetfs creates no file exclusively, so lock files do not exclude writers on "
        "other machines: write from one machine only; and it replaces no file, so every "
        "rebuild fails";
  Warn(text);
}

std::string RecordedMachine(std::string_view record) {
  // What a claim is for, in brackets, may hold anything.
  record = record.substr(0, record.find(" for ["));
  const size_t on = record.find(" on ");
  if (on == std::string_view::npos) return "";
  std::string_view rest = record.substr(on + 4);
  const size_t end = std::min(rest.find(' '), rest.find('\r'));
  return std::string(rest.substr(0, end));
}

bool OlderOnItsClock(const std::string& host, const HostStat& stat, int64_t seconds) {
  Env& env = CurrentEnv();
  const std::string probe = OwnName(host, ".age");
  FileHandle handle;
  if (env.Open(probe, kOpenWrite | kOpenCreate | kOpenNoFollow, handle)) return false;
  HostStat fresh;
  const HostError error = env.StatOpen(handle, fresh);
  (void)env.Close(handle);
  (void)env.Remove(probe);
  return !error && fresh.modifiedNs - stat.modifiedNs > seconds * kSecondNs;
}

bool DueForAgeLook(const std::string& host, const HostStat& stat) {
  auto& looks = state().ageLooks;
  const int64_t now = CurrentEnv().StampClockNs();
  auto [it, first] = looks.try_emplace(host);
  AgeLook& look = it->second;
  if (first || look.inode != stat.inode || look.modifiedNs != stat.modifiedNs) {
    look = AgeLook{stat.inode, stat.modifiedNs, now + kFirstAgeLookNs};
    return false;
  }
  if (now < look.nextLookNs) return false;
  look.nextLookNs = now + kAgeLookEveryNs;
  return true;
}

NetworkLock NetworkLock::Take(std::string_view path) {
  NetworkLock lock;
  lock.path_ = path;
  lock.host_ = SecondNameTarget(path) + std::string(kLockFileSuffix);
  double waited = 0;
  double pause = kFirstPollSeconds;
  while (!lock.TryCreate()) {
    if (Judge(lock.host_, path) == Verdict::kGone) continue;
    if (waited > kLockWaitSeconds)
      Fail("lock", path,
           "another machine or process holds its lock file for more than " +
               std::to_string(static_cast<int>(kLockWaitSeconds)) + " seconds");
    KeepLeasesFresh();  // of the locks this process holds already
    CurrentEnv().Sleep(pause);
    waited += pause;
    pause = std::min(pause * 2, kLongestPollSeconds);
  }
  state().ageLooks.erase(lock.host_);
  return lock;
}

bool NetworkLock::TryCreate() {
  Env& env = CurrentEnv();
  FileHandle handle;
  const unsigned flags = kOpenRead | kOpenWrite | kOpenCreate | kOpenExclusive | kOpenNoFollow;
  if (HostError error = ExistsAsReason(env.Open(host_, flags, handle), host_)) {
    if (error == HostError::kExists) return false;
    // SFTP's refusal of a name that was removed before the look above.
    if ((error == HostError::kNotPermitted || error == HostError::kDenied) &&
        ++refusals_ < kMostRefusals)
      return false;
    FailHost("lock", path_ + std::string(kLockFileSuffix), error);
  }
  file_ = HostFile(handle, path_ + std::string(kLockFileSuffix));
  // Held from the start, so that a process of this machine that reads the
  // record finds the holder's lock.
  (void)env.Lock(handle, LockRequest::kTry);
  record_ = std::string(kRecordStart) + std::to_string(env.ProcessId()) + " on " +
            env.MachineName() + " since " + std::to_string(env.StampClockNs() / kSecondNs) + "\r\n";
  try {
    file_.Write(record_, 0);
  } catch (const Failure&) {
    Release();
    throw;
  }
  lease_ = std::make_unique<Lease>(path_ + std::string(kLockFileSuffix), host_, record_, handle);
  return true;
}

void NetworkLock::Release() {
  if (!held()) return;
  // Moved off its name before it is closed, so a process of this machine
  // never finds it there unlocked while it is still the holder's; removed
  // once closed, as some file systems keep a removed open file under a
  // hidden name until its close.
  Env& env = CurrentEnv();
  const bool ours = !lease_ || lease_->MayRemove(env.StampClockNs());
  lease_.reset();
  if (!ours) return file_.Abandon();  // the breaker's successor holds the name now
  const std::string aside = OwnName(host_, ".released");
  HostError error = env.Rename(host_, aside, true);
  if (!error) {
    file_.Abandon();
    error = RemoveClosed(aside);
  } else {
    error = env.Remove(host_);
    file_.Abandon();
    // A file system that hides a removed open file may fail to: once more,
    // closed.
    if (error && error != HostError::kNotFound) error = RemoveClosed(host_);
  }
  if (error && error != HostError::kNotFound)
    Warn("delete [" + path_ + std::string(kLockFileSuffix) + "]: " + ReasonOf(error));
}

NetworkLock::~NetworkLock() {
  Release();
}

NetworkLock& NetworkLock::operator=(NetworkLock&& other) noexcept {
  if (this != &other) {
    Release();
    path_ = std::move(other.path_);
    host_ = std::move(other.host_);
    record_ = std::move(other.record_);
    file_ = std::move(other.file_);
    lease_ = std::move(other.lease_);
  }
  return *this;
}

}  // namespace platform
