/*
 * Supplies memmem, which finds the first place one byte string occurs in another, or gives null;
 * an empty needle matches at the start.
 */
#include "platform/windows/posix_supplement.h"

#include <cstring>

extern "C" void* memmem(const void* haystack, size_t haystackLength, const void* needle,
                        size_t needleLength) {
  if (needleLength == 0) return const_cast<void*>(haystack);
  const auto* at = static_cast<const unsigned char*>(haystack);
  const auto* first = static_cast<const unsigned char*>(needle);
  for (size_t left = haystackLength; left >= needleLength; --left, ++at) {
    // Searches only the starts where the whole needle still fits: with 5 bytes left and a 2-byte
    // needle, 4 starts.
    const void* found = std::memchr(at, *first, left - needleLength + 1);
    if (!found) return nullptr;
    left -= static_cast<size_t>(static_cast<const unsigned char*>(found) - at);
    at = static_cast<const unsigned char*>(found);
    if (std::memcmp(at, needle, needleLength) == 0) return const_cast<unsigned char*>(at);
  }
  return nullptr;
}
