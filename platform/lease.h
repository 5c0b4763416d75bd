// Keeping a held lock file or claim on a network file system alive. Other
// machines judge such a file by its age on the file system's own clock
// (network_lock.h): unchanged for kStaleLockSeconds, it is taken for left
// behind and broken. So a holder renews it (writes its record again and
// flushes it, so the server stamps the time) whenever kLeaseRenewSeconds
// have passed since the last renewal, at the steps of its work: before each
// write to a file it guards, at each piece of a long copy, and in every
// wait. A write thus starts at most kLeaseRenewSeconds after its lock file
// last showed its holder at work, far within the bound. At each renewal the
// holder reads its lock file back by its name; when the record there is no
// longer its own (it stood still too long, stopped or swapped out, and
// another machine broke it), it fails the operation instead of writing
// unguarded, and from then on every renewal fails at once, so nothing is
// written or undone under the lock it lost.
//
// Renewal at steps, not by a thread of its own: a thread would keep a lock
// alive for a holder that is stuck for good, and would call the host
// alongside the holder, which the host layer's tests cannot follow; the
// steps are where the holder's work is, and a fake clock drives them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/env.h"

namespace platform {

inline constexpr int64_t kLeaseRenewSeconds = 5;

// A file whose name this process holds on a network file system, through its
// open handle, with the record it wrote there.
class Lease {
 public:
  // Holds the lease from now on: the record was just written.
  Lease(std::string path, std::string host, std::string record, FileHandle handle);
  ~Lease();
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;

  // Renews the lease when it is due, and checks that the file under its
  // name is still the holder's; fails the operation when it is not.
  void KeepFresh(int64_t now);
  // Whether the lock file was last renewed recently enough that no other
  // machine can have broken it since.
  bool SurelyHeld(int64_t now) const;
  // Whether the holder may remove the file under the name: surely held, or
  // its record is still there.
  bool MayRemove(int64_t now) const;
  const std::string& path() const { return path_; }
  const std::string& host() const { return host_; }

 private:
  [[noreturn]] void Lose(const std::string& why);
  bool StillOurs() const;

  std::string path_;  // the lock file or claim, for messages
  std::string host_;
  std::string record_;
  FileHandle handle_;
  int64_t renewedNs_;
  bool lost_ = false;
};

// Renews every lease this process holds that is due; fails the operation
// when one was taken from it. Called at the steps of every operation under
// a lock, it costs a look at the clock while a lease is held and nothing
// otherwise.
void KeepLeasesFresh();
// Whether this process holds the lock file of the file at path, or the lock
// file at the host path lockFile.
bool HoldsLockFileOf(std::string_view path);
bool HoldsLockFileAt(const std::string& lockFile);

}  // namespace platform
