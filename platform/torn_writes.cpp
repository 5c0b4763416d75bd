/*
 * True when a write's first and last bytes lie in one 4096-byte page.
 */
#include "platform/torn_writes.h"

namespace platform {

bool WriteCannotTear(uint64_t offset, size_t size) {
  constexpr uint64_t kPageBytes = 4096;
  return size == 0 || offset / kPageBytes == (offset + size - 1) / kPageBytes;
}

}  // namespace platform
