// Windows counts file times in 100-nanosecond steps since 1601; the host
// interface in nanoseconds since 1970.
#pragma once

#include <windows.h>

#include <cstdint>

namespace platform::windows {

inline constexpr int64_t kEpochDifference = 116'444'736'000'000'000;  // 1601 to 1970, in steps

inline int64_t NanosecondsOf(const FILETIME& time) {
  const int64_t steps =
      static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
  return (steps - kEpochDifference) * 100;
}

inline FILETIME FileTimeOf(int64_t nanoseconds) {
  const uint64_t steps = static_cast<uint64_t>(nanoseconds / 100 + kEpochDifference);
  return FILETIME{static_cast<DWORD>(steps), static_cast<DWORD>(steps >> 32)};
}

}  // namespace platform::windows
