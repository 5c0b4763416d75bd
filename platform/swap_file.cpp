#include "platform/swap_file.h"

#include <cerrno>
#include <vector>

#include "platform/codepage.h"
#include "platform/failure.h"
#include "platform/left_overs.h"
#include "platform/paths.h"
#include "platform/shared_folder.h"
#include "platform/staged_file.h"
#include "platform/warnings.h"

namespace platform {
namespace {

constexpr std::string_view kMark = "Swap file of [";

// Whether the open file begins with the line this system's swap files hold.
bool Marked(HostFile& file) {
  char head[kMark.size()];
  size_t done = 0;
  if (CurrentEnv().Read(file.fd(), head, sizeof head, 0, done) != 0) return false;
  return std::string_view(head, done) == kMark;
}

}  // namespace

SwapFile SwapFile::Take(std::string_view swap, std::string_view file) {
  StagedFile staged(swap, StagedFile::Target::kNameItself);
  std::string mark(kMark);
  mark += file;
  mark += "] held by process " + std::to_string(ProcessId()) + "\r\n";
  staged.Write(mark);
  // Nobody reads a swap file after a crash, so it is not flushed.
  SwapFile taken;
  if (!staged.PlaceIfAbsent(false)) return taken;
  taken.path_ = swap;
  taken.host_ = LocateHostPath(swap);
  taken.lock_ = staged.TakeLock();
  return taken;
}

SwapFile::~SwapFile() {
  Remove();
}

SwapFile& SwapFile::operator=(SwapFile&& other) noexcept {
  if (this != &other) {
    Remove();
    path_ = std::move(other.path_);
    host_ = std::move(other.host_);
    lock_ = std::move(other.lock_);
  }
  return *this;
}

void SwapFile::Remove() {
  if (!lock_.held()) return;
  // Removed while still locked, so nobody takes it for left behind first.
  int error = CurrentEnv().Remove(host_);
  lock_.Release();
  if (error != 0 && error != ENOENT) Warn("delete swap file [" + path_ + "]: " + ReasonOf(error));
}

namespace {

SwapHolder CheckSwapAt(const std::string& host, std::string_view swap) {
  Env& env = CurrentEnv();
  HostStat named;
  if (int error = env.StatPath(host, false, named)) {
    if (error == ENOENT || error == ENOTDIR) return SwapHolder::kNobody;
    FailErrno("look at swap file", swap, error);
  }
  if (named.kind == FileKind::kLink) return SwapHolder::kPeer;
  if (named.kind != FileKind::kRegular)
    Fail("look at swap file", swap, "it is " + KindName(named.kind) + ", not a regular file");
  int fd = -1;
  if (int error = env.Open(host, kOpenRead | kOpenNoFollow, fd)) {
    if (error == ENOENT) return SwapHolder::kNobody;
    // Unreadable: not one of ours, which its writers can always read.
    return SwapHolder::kPeer;
  }
  HostFile file(fd, std::string(swap));
  HostStat opened;
  if (env.StatOpen(fd, opened) != 0 || opened.inode != named.inode) return SwapHolder::kPeer;
  // Another user's file where others may write is never taken for a writer
  // of this system, whatever its lock says: its owner could hold the lock
  // for ever, and it is not this user's to remove.
  if (opened.owner != env.UserId() && InSharedFolder(host)) return SwapHolder::kPeer;
  const int locked = env.Lock(fd, LockRequest::kTry);
  if (locked == EWOULDBLOCK) return SwapHolder::kLiveWriter;
  if (!Marked(file)) return SwapHolder::kPeer;
  if (locked != 0) return SwapHolder::kPeer;  // a host without locks cannot tell
  // Under its lock: the name still names it, or another writer removed it.
  HostStat now;
  if (env.StatPath(host, false, now) != 0 || now.inode != opened.inode) return SwapHolder::kNobody;
  if (int error = env.Remove(host)) FailErrno("delete swap file", swap, error);
  return SwapHolder::kLeftBehind;
}

}  // namespace

SwapHolder CheckSwap(std::string_view swap) {
  return CheckSwapAt(LocateHostPath(swap), swap);
}

void ReclaimSwapFiles(std::string_view folder, std::string_view prefix) {
  const std::string host = LocateHostPath(folder);
  const std::string hostPrefix = AnsiToUtf8(prefix);
  if (!DueForReclaim(host + "/" + hostPrefix)) return;
  std::vector<std::string> names;
  if (CurrentEnv().ListFolder(host, names) != 0) return;
  for (const std::string& name : names) {
    if (!name.starts_with(hostPrefix)) continue;
    // The staged file of a swap file that never took its name.
    if (name.ends_with(kStagedSuffix)) {
      std::string_view swapName(name);
      swapName.remove_suffix(kStagedSuffix.size());
      swapName = swapName.substr(0, swapName.rfind('.'));
      ReclaimStagedFile(host + "/" + name, name, swapName);
      continue;
    }
    try {
      CheckSwapAt(host + "/" + name, std::string(folder) + "\\" + Utf8ToAnsi(name));
    } catch (const Failure&) {
      // Not one of ours to clear: it stays as it is.
    }
  }
}

}  // namespace platform
