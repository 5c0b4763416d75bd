// Win32 reports its own error codes; the host interface speaks HostError
// (platform/host_error.h). This is the one translation between them, and the
// text of each error on this host.
#pragma once

#include <cstdint>

#include "platform/host_error.h"

namespace platform::windows {

// The error for a Win32 error code (GetLastError()), which it keeps;
// kOther for one that no code names.
HostError ErrorOf(uint32_t windowsError);

// ErrorOf(GetLastError()).
HostError LastError();

// Whether the error is another open of the file that stands in the way for
// a moment: a sharing or lock violation, or a name being deleted.
bool Transient(uint32_t windowsError);

}  // namespace platform::windows
