#include "platform/claim_file.h"
#include "platform/file_names.h"

#include <vector>

#include "platform/codepage.h"
#include "platform/failure.h"
#include "platform/left_overs.h"
#include "platform/network_lock.h"
#include "platform/paths.h"
#include "platform/shared_folder.h"
#include "platform/staged_file.h"
#include "platform/warnings.h"

namespace platform {
namespace {

constexpr std::string_view kMark = "Held by process ";

// Whether the open file begins with the line this system's claims hold.
bool Marked(HostFile& file) {
  char head[kMark.size()];
  size_t total = 0;
  // The host may give the head in parts; only a read of nothing ends it.
  while (total < sizeof head) {
    size_t done = 0;
    if (CurrentEnv().Read(file.handle(), head + total, sizeof head - total,
                          static_cast<int64_t>(total), done) ||
        done == 0)
      break;
    total += done;
  }
  return std::string_view(head, total) == kMark;
}

}  // namespace

ClaimFile ClaimFile::Take(std::string_view name, std::string_view what) {
  StagedFile staged(name, StagedFile::Target::kNameItself);
  std::string mark(kMark);
  // The machine too: a claim on a network file system is seen by others.
  mark += std::to_string(ProcessId()) + " on " + CurrentEnv().MachineName() + " for [";
  mark += what;
  mark += "]\r\n";
  staged.Write(mark);
  // Taken before the claim has the name, so that nothing can fail once it
  // has: a claim placed but not held would stay behind its failed writer.
  FileLock lock = staged.TakeLock();
  ClaimFile taken;
  taken.path_ = name;
  taken.host_ = LocateHostPath(name);
  // Nobody reads a claim after a crash, so it is not flushed.
  if (!staged.PlaceIfAbsent(false)) return {};
  if (SharedBetweenMachines(name, lock.info()))
    taken.lease_ = std::make_unique<Lease>(std::string(name), taken.host_, mark, lock.handle());
  taken.lock_ = std::move(lock);
  return taken;
}

ClaimFile::~ClaimFile() {
  Remove();
}

ClaimFile& ClaimFile::operator=(ClaimFile&& other) noexcept {
  if (this != &other) {
    Remove();
    path_ = std::move(other.path_);
    host_ = std::move(other.host_);
    lock_ = std::move(other.lock_);
    lease_ = std::move(other.lease_);
  }
  return *this;
}

void ClaimFile::Remove() {
  if (!lock_.held()) return;
  // One broken by another machine is no longer this process's to remove.
  const bool ours = !lease_ || lease_->MayRemove(CurrentEnv().StampClockNs());
  lease_.reset();
  // Removed while still locked, so nobody takes it for left behind first.
  HostError error = ours ? CurrentEnv().Remove(host_) : HostError();
  lock_.Release();
  if (error && error != HostError::kNotFound) Warn("delete [" + path_ + "]: " + ReasonOf(error));
}

namespace {

// A claim from another machine: its writer is taken to live until the
// claim is older than a lock file may be (network_lock.h).
Claimant JudgeByAge(const std::string& host, const HostStat& opened, const std::string& record) {
  if (!DueForAgeLook(host, opened) || !OlderOnItsClock(host, opened, kStaleLockSeconds))
    return Claimant::kLiveProcess;
  BreakLeftBehind(host, record, opened);
  return Claimant::kLeftBehind;
}

Claimant CheckClaimAt(const std::string& host, std::string_view name) {
  Env& env = CurrentEnv();
  HostStat named;
  if (HostError error = env.StatPath(host, false, named)) {
    if (error == HostError::kNotFound || error == HostError::kNotFolder) return Claimant::kNobody;
    FailHost("look at file", name, error);
  }
  if (named.kind == FileKind::kLink) return Claimant::kOther;
  if (named.kind != FileKind::kRegular)
    Fail("look at file", name, "it is " + KindName(named.kind) + ", not a regular file");
  FileHandle handle;
  if (HostError error = env.Open(host, kOpenRead | kOpenNoFollow, handle)) {
    if (error == HostError::kNotFound) return Claimant::kNobody;
    // Unreadable: not one of ours, which its processes can always read.
    return Claimant::kOther;
  }
  HostFile file(handle, std::string(name));
  HostStat opened;
  if (env.StatOpen(handle, opened) || opened.inode != named.inode) return Claimant::kOther;
  // Another user's file where others may write is never taken for a writer
  // of this system, whatever its lock says: its owner could hold the lock
  // for ever, and it is not this user's to remove.
  if (!env.UsersOwn(opened) && InSharedFolder(host)) return Claimant::kOther;
  if (SharedBetweenMachines(name, FileInfo(opened))) {
    const std::string record = ReadRecord(handle);
    if (!record.starts_with(kMark)) return Claimant::kOther;
    // Another machine's lock means nothing here: its age tells.
    if (RecordedMachine(record) != env.MachineName()) return JudgeByAge(host, opened, record);
  }
  const HostError locked = env.Lock(handle, LockRequest::kTry);
  if (locked == HostError::kWouldBlock) return Claimant::kLiveProcess;
  if (!Marked(file)) return Claimant::kOther;
  if (locked) return Claimant::kOther;  // a host without locks cannot tell
  // Under its lock: the name still names it, or another process removed it.
  HostStat now;
  if (env.StatPath(host, false, now) || now.inode != opened.inode) return Claimant::kNobody;
  if (HostError error = env.Remove(host)) FailHost("delete", name, error);
  return Claimant::kLeftBehind;
}

}  // namespace

Claimant CheckClaim(std::string_view name) {
  return CheckClaimAt(LocateHostPath(name), name);
}

void ReclaimClaims(std::string_view folder, std::string_view prefix) {
  const std::string host = LocateHostPath(folder);
  const std::string hostPrefix = AnsiToUtf8(prefix);
  if (!DueForReclaim(host + "/" + hostPrefix)) return;
  std::vector<std::string> names;
  if (CurrentEnv().ListFolder(host, names)) return;
  for (const std::string& name : names) {
    if (!name.starts_with(hostPrefix)) continue;
    // The staged file of a claim that never took its name.
    if (name.ends_with(kStagedSuffix)) {
      std::string_view claimed(name);
      claimed.remove_suffix(kStagedSuffix.size());
      claimed = claimed.substr(0, claimed.rfind('.'));
      ReclaimStagedFile(host + "/" + name, name, claimed);
      continue;
    }
    try {
      CheckClaimAt(host + "/" + name, std::string(folder) + "\\" + Utf8ToAnsi(name));
    } catch (const Failure&) {
      // Not one of ours to clear: it stays as it is.
    }
  }
}

}  // namespace platform
