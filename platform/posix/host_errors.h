// The POSIX host's one translation of errno values into the host interface's
// error codes (platform/host_error.h); the errno itself is kept for the
// failure's text, which is strerror's.
#pragma once

#include "platform/host_error.h"

namespace platform {

// The error for an errno value; kNone for 0.
HostError ErrorOfErrno(int error);

}  // namespace platform
