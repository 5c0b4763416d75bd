#include "platform/lease.h"

#include <algorithm>

#include "platform/failure.h"
#include "platform/network_lock.h"
#include "platform/state.h"

namespace platform {

Lease::Lease(std::string path, std::string host, std::string record, FileHandle handle)
    : path_(std::move(path)),
      host_(std::move(host)),
      record_(std::move(record)),
      handle_(handle),
      renewedNs_(CurrentEnv().StampClockNs()) {
  state().leases.push_back(this);
}

Lease::~Lease() {
  auto& leases = state().leases;
  leases.erase(std::remove(leases.begin(), leases.end(), this), leases.end());
}

void Lease::KeepFresh(int64_t now) {
  if (lost_) Lose("it was taken from this process before");
  if (now - renewedNs_ < kLeaseRenewSeconds * kSecondNs) return;
  Env& env = CurrentEnv();
  size_t done = 0;
  HostError error = env.Write(handle_, record_.data(), record_.size(), 0, done);
  if (!error && done != record_.size()) error = HostError::kIo;
  // Flushed, so the server stamps the time now: NFS writes back later. A
  // file system that cannot flush has sent the write on already.
  if (!error) error = env.Sync(handle_);
  if (error == HostError::kInvalid || error == HostError::kNotSupported) error = {};
  if (error) Lose("it could not be renewed: " + ReasonOf(error));
  if (!StillOurs())
    Lose("another process broke it after " + std::to_string((now - renewedNs_) / kSecondNs) +
         " seconds in which this one did not renew it");
  renewedNs_ = now;
}

bool Lease::SurelyHeld(int64_t now) const {
  // Half the bound: a breaker sees a lock file that old as live still.
  return !lost_ && now - renewedNs_ < kStaleLockSeconds / 2 * kSecondNs;
}

bool Lease::StillOurs() const {
  Env& env = CurrentEnv();
  FileHandle handle;
  if (env.Open(host_, kOpenRead | kOpenNoFollow, handle)) return false;
  const std::string found = ReadRecord(handle);
  (void)env.Close(handle);
  // A record longer than a look reads is compared as far as it reads.
  return found == record_.substr(0, kMostRecordBytes);
}

bool Lease::MayRemove(int64_t now) const {
  return SurelyHeld(now) || (!lost_ && StillOurs());
}

void Lease::Lose(const std::string& why) {
  lost_ = true;
  Fail("lock", path_, why + ": nothing more is written under it");
}

bool HoldsLockFileOf(std::string_view path) {
  const auto& leases = state().leases;
  if (leases.empty()) return false;
  const std::string lockFile = std::string(path) + std::string(kLockFileSuffix);
  return std::any_of(leases.begin(), leases.end(),
                     [&](const Lease* lease) { return lease->path() == lockFile; });
}

bool HoldsLockFileAt(const std::string& lockFile) {
  const auto& leases = state().leases;
  return std::any_of(leases.begin(), leases.end(),
                     [&](const Lease* lease) { return lease->host() == lockFile; });
}

void KeepLeasesFresh() {
  const auto& leases = state().leases;
  if (leases.empty()) return;
  const int64_t now = CurrentEnv().StampClockNs();
  for (Lease* lease : leases) lease->KeepFresh(now);
}

}  // namespace platform
