#include "platform/posix/host_errors.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/failure.h"

namespace platform {
namespace {

struct Translation {
  int posix;
  HostError::Code code;
};

// The first errno of each code is its usual one, the one a made-up error of
// that code reads as.
constexpr Translation kTranslations[] = {
    {ENOENT, HostError::kNotFound},
    {ENOTDIR, HostError::kNotFolder},
    {EISDIR, HostError::kIsFolder},
    {EEXIST, HostError::kExists},
    {EACCES, HostError::kDenied},
    {EPERM, HostError::kNotPermitted},
    {ENOSPC, HostError::kNoRoom},
    {EDQUOT, HostError::kNoRoom},
    {EBUSY, HostError::kBusy},
    {ETXTBSY, HostError::kBusy},
    {EWOULDBLOCK, HostError::kWouldBlock},
    {EAGAIN, HostError::kWouldBlock},
    {EINVAL, HostError::kInvalid},
    {ENOTSUP, HostError::kNotSupported},
    {EOPNOTSUPP, HostError::kNotSupported},
    {ENOSYS, HostError::kNotSupported},
    {ELOOP, HostError::kLinkAtName},
    {ENXIO, HostError::kNoReader},
    {EMLINK, HostError::kTooManyLinks},
    {EXDEV, HostError::kCrossDevice},
    {EIO, HostError::kIo},
    {EBADF, HostError::kBadHandle},
    {ENOLCK, HostError::kNoLocks},
};

// The errno of error: its own, or the usual one of its code when it was
// made up (0 for kNone and for a made-up kOther).
int ErrnoOf(HostError error) {
  if (error.number() != 0) return error.number();
  for (const Translation& t : kTranslations)
    if (t.code == error.code()) return t.posix;
  return 0;
}

}  // namespace

HostError ErrorOfErrno(int error) {
  if (error == 0) return {};
  for (const Translation& t : kTranslations)
    if (t.posix == error) return {t.code, error};
  return {HostError::kOther, error};
}

std::string ReasonOf(HostError error) {
  if (error == HostError::kOther && error.number() == 0) return "Unknown error";
  return std::strerror(ErrnoOf(error));
}

}  // namespace platform
