// The host interface speaks errno values; Win32 reports its own error codes.
// This is the one translation between them.
#pragma once

#include <cstdint>

namespace platform::windows {

// The errno value for a Win32 error code (GetLastError()); EIO for one
// without a closer match.
int ErrnoOf(uint32_t windowsError);

// ErrnoOf(GetLastError()).
int LastErrno();

// Whether the error is another open of the file that stands in the way for
// a moment: a sharing or lock violation, or a name being deleted.
bool Transient(uint32_t windowsError);

}  // namespace platform::windows
