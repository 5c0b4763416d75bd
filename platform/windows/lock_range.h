// Windows locks are mandatory: a locked byte can be neither read nor written
// through another open. The lock of a file is therefore taken on one byte
// far beyond any end the file will reach, so readers and in-place writers
// are never refused, while locks still exclude each other as the host
// interface's advisory lock does.
#pragma once

#include <cstdint>

namespace platform::windows {

// 2^62: past the end of every file the store writes, and within the range
// of every file system Windows locks on.
inline constexpr uint64_t kLockOffset = uint64_t{1} << 62;
inline constexpr uint32_t kLockLength = 1;

}  // namespace platform::windows
