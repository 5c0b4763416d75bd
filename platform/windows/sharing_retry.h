// On Windows another program that has a file open for a moment (a reader of
// the family, a virus scanner, the search indexer) makes an open, rename or
// delete fail with a sharing violation where POSIX would have gone ahead.
// Such calls are tried again for a bounded time before the failure counts.
#pragma once

#include <windows.h>

#include "platform/windows/error_values.h"

namespace platform::windows {

// How long a call is tried again, all pauses together, in milliseconds.
inline constexpr DWORD kSharingRetryMs = 1000;

// Runs call (a Win32 call that returns true on success and sets the last
// error) until it succeeds, fails for another reason, or the time is up;
// with alsoDenied, an access denial counts as passing too (a name whose
// file another process holds open without delete sharing). Returns no error
// or the last failure.
template <class Call>
HostError RetryWhileShared(Call call, bool alsoDenied = false) {
  DWORD waited = 0;
  for (DWORD pause = 5;; pause = pause < 100 ? pause * 2 : 100) {
    if (call()) return {};
    const DWORD error = GetLastError();
    const bool passing = Transient(error) || (alsoDenied && error == ERROR_ACCESS_DENIED);
    if (!passing || waited >= kSharingRetryMs) return ErrorOf(error);
    Sleep(pause);
    waited += pause;
  }
}

}  // namespace platform::windows
