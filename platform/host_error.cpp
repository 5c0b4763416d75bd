/*
 * Prints a HostError for tests as its code's name, followed by the host's number in parentheses
 * only when one is kept.
 */
#include "platform/host_error.h"

#include <iterator>
#include <ostream>

namespace platform {
namespace {

constexpr const char* kCodeNames[] = {
    "kNone",        "kNotFound",     "kNotFolder",  "kIsFolder", "kExists",
    "kDenied",      "kNotPermitted", "kNoRoom",     "kBusy",     "kWouldBlock",
    "kInvalid",     "kNotSupported", "kLinkAtName", "kNoReader", "kTooManyLinks",
    "kCrossDevice", "kIo",           "kBadHandle",  "kNoLocks",  "kOther",
};
// Catches a name missing or added against the enum's count, though not two names swapped.
static_assert(std::size(kCodeNames) == HostError::kOther + 1);

}  // namespace

std::ostream& operator<<(std::ostream& out, HostError error) {
  // Indexes by code, so kCodeNames must follow the enum's order.
  out << kCodeNames[error.code()];
  if (error.number() != 0) out << " (" << error.number() << ")";
  return out;
}

}  // namespace platform
