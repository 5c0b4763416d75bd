// Exclusion between machines that share a network file system. There the
// host's advisory locks (file_lock.h) hold within one machine at best:
// sshfs and other FUSE file systems keep them in each machine's own kernel,
// NFS turns them into byte-range locks that need a file open for writing,
// and Linux's SMB client makes them mandatory. So a writer of a file there
// takes a lock file instead: "<file>.lock" beside the file it guards, made
// in one step that fails when the name exists (an exclusive create, which
// NFS 3 and later, SMB and SFTP carry out on the server), holding the line
// "Locked by process <process> on <machine> since <seconds>", renewed while
// it is held (lease.h), and removed on release.
//
// A holder that dies leaves its lock file behind. One made on this machine
// is judged by the host's lock on it, which its holder keeps from the
// moment the file is made and which the host drops with the process (the
// share must be mounted once per machine, and machine names must differ).
// One from another machine is judged by its age alone, on the file system's
// own clock (the time of a fresh file made beside it, never this machine's
// clock): unchanged for more than kStaleLockSeconds, it is broken. A live
// holder renews it every kLeaseRenewSeconds of its work, well within that
// bound, and fails when it finds it was broken all the same (lease.h).
// Breaking renames the lock file to a name of the breaker's own first, so
// that of two breakers only one gets it, and checks that it got the one it
// judged, unchanged since; another holder's, or one renewed meanwhile, is
// put back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "platform/host_file.h"
#include "platform/lease.h"

namespace platform {

inline constexpr std::string_view kLockFileSuffix = ".lock";
inline constexpr int64_t kStaleLockSeconds = 30;
// How long a writer waits for a lock file before it gives up.
inline constexpr double kLockWaitSeconds = 120.0;
// How much of a lock file's or claim's record a look reads.
inline constexpr size_t kMostRecordBytes = 512;

// Whether this host's locks leave other machines free on the file system:
// NFS, SMB and FUSE file systems.
bool SharedBetweenMachines(FileSystemKind kind);
bool SharedBetweenMachines(std::string_view path, const FileInfo& info);
// The same for a file named by its host path.
bool SharedBetweenMachinesHost(const std::string& host, const FileInfo& info);

// Warns, once per file system, that the file at path lies on a network
// file system (kind) and what holds there less than on this machine's disk.
void WarnOfNetworkFileSystem(std::string_view path, uint64_t device, FileSystemKind kind);

// The machine a lock file's or claim's record names after " on ", or empty.
std::string RecordedMachine(std::string_view record);

// Whether the file at host (a host path; stat as looked at) was last changed
// more than seconds ago, by the clock of the file system that holds it.
// False when that cannot be told (no file can be made beside it).
bool OlderOnItsClock(const std::string& host, const HostStat& stat, int64_t seconds);

// Whether a look at a file whose age only its file system's clock can tell
// is due: not at the first sight of the file as stat shows it, then about
// once a second while it stays the same, so a short wait costs no look.
bool DueForAgeLook(const std::string& host, const HostStat& stat);

// The reason an exclusive create or a link gave, with kExists for a refusal
// while the name exists: SFTP has no word for "exists", and sshfs reports
// it as "Operation not permitted".
HostError ExistsAsReason(HostError error, const std::string& host);

// Whether a file found missing at host (a host path) may be in the middle of
// another writer's replacing rename, which some network file systems make in
// two steps (FUSE moves a file open on the renaming machine to a hidden name
// first): a lock file is beside it, and not one this process holds.
bool LockFileBeside(const std::string& host);
// How long a reader looks again for a file missing beside a lock file.
inline constexpr double kRenameWaitSeconds = 2.0;

// The record at the head of the open file: a lock file's or a claim's.
std::string ReadRecord(FileHandle handle);
// Breaks the lock file or claim at host, judged left behind while it held
// record and looked as judged: moved to a name of this process's own, then
// removed, or put back when what was moved is not what was judged or was
// renewed since.
void BreakLeftBehind(const std::string& host, const std::string& record, const HostStat& judged);

class NetworkLock {
 public:
  NetworkLock() = default;
  // Waits for the lock file of the file at path (a Windows path), beside
  // the file that path leads to, and makes it.
  static NetworkLock Take(std::string_view path);
  ~NetworkLock();
  NetworkLock(NetworkLock&& other) noexcept = default;
  NetworkLock& operator=(NetworkLock&& other) noexcept;
  NetworkLock(const NetworkLock&) = delete;
  NetworkLock& operator=(const NetworkLock&) = delete;

  bool held() const { return file_.isOpen(); }
  // Removes the lock file, unless another process broke it and it is no
  // longer this one's; a failure is a warning.
  void Release();

 private:
  bool TryCreate();

  std::string path_;  // the guarded file, for messages
  std::string host_;  // the lock file
  std::string record_;
  int refusals_ = 0;
  HostFile file_;
  std::unique_ptr<Lease> lease_;  // a stable address, for the moves
};

}  // namespace platform
