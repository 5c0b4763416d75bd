/*
 * Finds a text's first place in a byte range. With SSE2 and two or more bytes, it tests sixteen
 * starts at a time by their first and last byte, then memmem searches the tail; otherwise memmem
 * does all of it.
 */
#include "platform/text_search.h"

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace platform {

const char* FindText(const char* from, const char* to, std::string_view text) {
  const size_t n = text.size();
  if (n == 0 || static_cast<size_t>(to - from) < n) return nullptr;
#ifdef __SSE2__
  if (n >= 2) {
    const __m128i first = _mm_set1_epi8(text.front());
    const __m128i last = _mm_set1_epi8(text.back());
    const char* at = from;
    // Each place whose first and last bytes both match is compared in full.
    for (; at + n - 1 + 16 <= to; at += 16) {
      const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      // The loop bound keeps this load, 16 bytes from at + n - 1, inside the range.
      const __m128i tails = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + n - 1));
      auto both = static_cast<unsigned>(_mm_movemask_epi8(
          _mm_and_si128(_mm_cmpeq_epi8(heads, first), _mm_cmpeq_epi8(tails, last))));
      // The lowest set bit is tried first, so the earliest match is returned.
      for (; both != 0; both &= both - 1) {
        const char* place = at + __builtin_ctz(both);
        // Only the n - 2 middle bytes are left to compare.
        if (std::memcmp(place + 1, text.data() + 1, n - 2) == 0) return place;
      }
    }
    const void* rest = memmem(at, static_cast<size_t>(to - at), text.data(), n);
    return static_cast<const char*>(rest);
  }
#endif
  return static_cast<const char*>(memmem(from, static_cast<size_t>(to - from), text.data(), n));
}

}  // namespace platform
