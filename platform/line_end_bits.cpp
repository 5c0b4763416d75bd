/*
 * Marks line ends a block of 64 bytes at a time, one 64-bit word per block, using byte-by-byte,
 * SSE2, AVX2 or AVX-512BW compares that all give the same bits. LineEndMarkersOfThisProcessor
 * lists those this processor can run, widest first, and LineEndMarkerOfThisProcessor keeps the
 * first of that list for every later call.
 */
#include "platform/line_end_bits.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace platform {
namespace {

// Byte by byte, where the processor has no compares of its own here.
void MarkBytes(const char* from, size_t blocks, uint64_t* bits) {
  for (size_t b = 0; b < blocks; ++b, from += 64) {
    uint64_t word = 0;
    for (unsigned k = 0; k < 64; ++k)
      word |= static_cast<uint64_t>(from[k] == '\r' || from[k] == '\n') << k;
    bits[b] = word;
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
// SSE2, which every x86-64 processor has: 16 bytes a compare.
void MarkSse2(const char* from, size_t blocks, uint64_t* bits) {
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
  auto ends = [&](const char* at) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    // Widened to 64 bits before the shifts by 16, 32 and 48 below, which would not fit the 32-bit
    // result of the movemask.
    return static_cast<uint64_t>(static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)))));
  };
  for (size_t b = 0; b < blocks; ++b, from += 64)
    bits[b] = ends(from) | ends(from + 16) << 16 | ends(from + 32) << 32 | ends(from + 48) << 48;
}

// The target attribute builds this without AVX2 for the whole file, so it may run only where the
// processor check in LineEndMarkersOfThisProcessor found AVX2.
__attribute__((target("avx2"))) uint64_t EndsOf32(const char* at) {
  const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  const __m256i ends = _mm256_or_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\r')),
                                       _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\n')));
  // Bit 31 set (a line end at byte 31) makes the int negative; going through uint32_t keeps the
  // upper half of the 64-bit word zero.
  return static_cast<uint32_t>(_mm256_movemask_epi8(ends));
}

__attribute__((target("avx2"))) void MarkAvx2(const char* from, size_t blocks, uint64_t* bits) {
  for (size_t b = 0; b < blocks; ++b, from += 64)
    bits[b] = EndsOf32(from) | EndsOf32(from + 32) << 32;
}

__attribute__((target("avx512bw"))) void MarkAvx512(const char* from, size_t blocks,
                                                    uint64_t* bits) {
  const __m512i cr = _mm512_set1_epi8('\r'), lf = _mm512_set1_epi8('\n');
  for (size_t b = 0; b < blocks; ++b, from += 64) {
    const __m512i bytes = _mm512_loadu_si512(reinterpret_cast<const void*>(from));
    // Each compare already yields one bit per byte of the 64, so their OR is the block's word.
    bits[b] = _mm512_cmpeq_epi8_mask(bytes, cr) | _mm512_cmpeq_epi8_mask(bytes, lf);
  }
}
#endif

}  // namespace

std::vector<LineEndMarker> LineEndMarkersOfThisProcessor() {
  std::vector<LineEndMarker> markers;
#if defined(__x86_64__) && defined(__GNUC__)
  // Pushed widest first so that front() is the widest marker.
  if (__builtin_cpu_supports("avx512bw")) markers.push_back(MarkAvx512);
  if (__builtin_cpu_supports("avx2")) markers.push_back(MarkAvx2);
  markers.push_back(MarkSse2);
#endif
  // Always added last, so the list is never empty and front() is valid on any processor.
  markers.push_back(MarkBytes);
  return markers;
}

LineEndMarker LineEndMarkerOfThisProcessor() {
  // Static: the processor is checked once, on the first call.
  static const LineEndMarker widest = LineEndMarkersOfThisProcessor().front();
  return widest;
}

}  // namespace platform
