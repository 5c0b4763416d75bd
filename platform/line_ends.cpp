/*
 * Sets one bit for each CR or LF in a block of any length, 64 bytes to a word. The chosen marker
 * fills the whole 64-byte words and EndsOf fills the last, partial word. The marker is chosen
 * once: AVX2 where the processor has it, otherwise SSE2 on x86-64 GCC builds, and otherwise a
 * byte-by-byte loop.
 */
#include "platform/line_ends.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace platform {
namespace {

uint64_t EndsOf(const char* bytes, size_t size) {
  uint64_t ends = 0;
  for (size_t i = 0; i < size; ++i)
    if (bytes[i] == '\r' || bytes[i] == '\n') ends |= uint64_t{1} << i;
  return ends;
}

// Each marks the whole words of 64 bytes and returns how many bytes it marked.
using Marker = size_t (*)(const char* bytes, size_t size, uint64_t* ends);

#if defined(__x86_64__) && defined(__GNUC__)
// 16-byte compares, which every x86-64 processor has.
size_t MarkWordsSse2(const char* bytes, size_t size, uint64_t* ends) {
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
  size_t at = 0;
  for (; at + 64 <= size; at += 64) {
    uint64_t word = 0;
    for (int part = 0; part < 4; ++part) {
      __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at + 16 * part));
      auto hits = static_cast<uint32_t>(
          _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(b, cr), _mm_cmpeq_epi8(b, lf))));
      // Part 3 lands in bits 48 to 63; hits is widened first so that the shift fits.
      word |= uint64_t{hits} << (16 * part);
    }
    *ends++ = word;
  }
  return at;
}

__attribute__((target("avx2"))) size_t MarkWordsAvx2(const char* bytes, size_t size,
                                                     uint64_t* ends) {
  const __m256i cr = _mm256_set1_epi8('\r'), lf = _mm256_set1_epi8('\n');
  size_t at = 0;
  for (; at + 64 <= size; at += 64) {
    __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at));
    __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at + 32));
    auto lowHits = static_cast<uint32_t>(_mm256_movemask_epi8(
        _mm256_or_si256(_mm256_cmpeq_epi8(low, cr), _mm256_cmpeq_epi8(low, lf))));
    auto highHits = static_cast<uint32_t>(_mm256_movemask_epi8(
        _mm256_or_si256(_mm256_cmpeq_epi8(high, cr), _mm256_cmpeq_epi8(high, lf))));
    *ends++ = lowHits | uint64_t{highHits} << 32;
  }
  return at;
}

Marker WidestMarker() {
  return __builtin_cpu_supports("avx2") ? MarkWordsAvx2 : MarkWordsSse2;
}
#else
size_t MarkWordsOneByOne(const char* bytes, size_t size, uint64_t* ends) {
  size_t at = 0;
  for (; at + 64 <= size; at += 64) *ends++ = EndsOf(bytes + at, 64);
  return at;
}

Marker WidestMarker() {
  return MarkWordsOneByOne;
}
#endif

}  // namespace

void MarkLineEnds(const char* bytes, size_t size, uint64_t* ends) {
  static const Marker mark = WidestMarker();
  const size_t marked = mark(bytes, size, ends);
  // With 100 bytes the marker covers 64 and returns 64, so the 36 left go into ends[1]; with 128
  // bytes nothing is left and ends[2], beyond (128 + 63) / 64 words, is never written.
  if (marked < size) ends[marked / 64] = EndsOf(bytes + marked, size - marked);
}

}  // namespace platform
