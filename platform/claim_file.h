// Claims: a small file that holds a name for a process of this system, such
// as the swap name that tells the family's programs a file is being
// rewritten. A claim is made whole and locked before it takes the name, its
// first line names its process and what it is for, and it stays locked until
// it is removed. So a locked claim belongs to a live process of this system;
// one that holds that line but whose lock is free was left by a process that
// has ended, and is removed at once; any other file under the name is
// another program's, which the caller waits for as that program expects.
// The line names the machine as well: on a network file system this host's
// lock tells nothing of another machine's processes, so a claim that another
// machine made there is taken for live until it is older than a lock file
// may be (network_lock.h), and its holder renews it meanwhile (lease.h).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/file_lock.h"
#include "platform/lease.h"

namespace platform {

class ClaimFile {
 public:
  ClaimFile() = default;
  // Claims the name for what (a text for the reader of the file); holds
  // nothing when a file has that name already.
  static ClaimFile Take(std::string_view name, std::string_view what);
  // Removes the claim.
  ~ClaimFile();
  ClaimFile(ClaimFile&& other) noexcept = default;
  ClaimFile& operator=(ClaimFile&& other) noexcept;
  ClaimFile(const ClaimFile&) = delete;
  ClaimFile& operator=(const ClaimFile&) = delete;

  bool held() const { return lock_.held(); }
  const std::string& path() const { return path_; }
  // Removes the claim now. The work it guarded is over by then, so a
  // failure is a warning, and the file, unlocked, is removed by a later
  // process.
  void Remove();

 private:
  std::string path_;
  std::string host_;
  FileLock lock_;
  std::unique_ptr<Lease> lease_;  // on a network file system
};

enum class Claimant {
  kNobody,       // no file has the name
  kLiveProcess,  // a process of this system that is still at work
  kOther,        // another program of the family, another user's file where
                 // other users may write, or one unknown
  kLeftBehind,   // a process of this system that has ended: the file was removed
};

// Who holds the name. A claim left behind by a process of this system that
// has ended is removed on the way. A name that is a FIFO, socket, device or
// folder is a failure: it is never opened, replaced or removed.
Claimant CheckClaim(std::string_view name);

// Removes the claims in folder (a Windows path) whose names begin with prefix
// and that processes of this system left behind; a process searches a folder
// at most once a minute.
void ReclaimClaims(std::string_view folder, std::string_view prefix);

}  // namespace platform
