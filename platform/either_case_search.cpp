/*
 * Finds the first byte in a range that equals a lowercase letter once bit 0x20 is ORed in, so both
 * case forms match in one compare: 'A' (0x41) | 0x20 is 0x61, 'a'. Each version scans unrolled
 * blocks of four unaligned vector loads, testing only whether any lane hit. It then walks single
 * vectors to locate the exact byte by counting trailing zeros, and checks the tail byte by byte.
 * The processor check runs once, and its pick is kept in a static.
 */
#include "platform/either_case_search.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include <cstdint>

namespace platform {
namespace {

#if defined(__x86_64__) && defined(__GNUC__)
// The first byte in [from, to) whose value, with the bit 0x20 set, is
// lower: the two case forms of a letter in one pass, 128 bytes a step.
__attribute__((target("avx2"))) const char* FindEitherCaseAvx2(const char* from, const char* to,
                                                               char lower) {
  const __m256i fold = _mm256_set1_epi8(0x20), want = _mm256_set1_epi8(lower);
#define PICKSTEP_HITS(at) \
  _mm256_cmpeq_epi8(      \
      _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), fold), want)
  // A hit breaks out without being located, and the single-vector loop below starts at that same
  // block and finds it.
  for (; to - from >= 128; from += 128) {
    __m256i any =
        _mm256_or_si256(_mm256_or_si256(PICKSTEP_HITS(from), PICKSTEP_HITS(from + 32)),
                        _mm256_or_si256(PICKSTEP_HITS(from + 64), PICKSTEP_HITS(from + 96)));
    if (!_mm256_testz_si256(any, any)) break;
  }
  for (; to - from >= 32; from += 32) {
    if (unsigned hits = static_cast<unsigned>(_mm256_movemask_epi8(PICKSTEP_HITS(from))))
      return from + __builtin_ctz(hits);
  }
#undef PICKSTEP_HITS
  // Fewer than one vector's width of bytes remain here.
  for (; from < to; ++from)
    if ((*from | 0x20) == lower) return from;
  return to;
}

// The same, 256 bytes a step, where the processor has AVX-512.
__attribute__((target("avx512bw"))) const char* FindEitherCaseAvx512(const char* from,
                                                                     const char* to, char lower) {
  const __m512i fold = _mm512_set1_epi8(0x20), want = _mm512_set1_epi8(lower);
#define PICKSTEP_HITS(at) \
  _mm512_cmpeq_epi8_mask( \
      _mm512_or_si512(_mm512_loadu_si512(reinterpret_cast<const void*>(at)), fold), want)
  for (; to - from >= 256; from += 256) {
    if (PICKSTEP_HITS(from) | PICKSTEP_HITS(from + 64) | PICKSTEP_HITS(from + 128) |
        PICKSTEP_HITS(from + 192))
      break;
  }
  for (; to - from >= 64; from += 64) {
    if (uint64_t hits = PICKSTEP_HITS(from)) return from + __builtin_ctzll(hits);
  }
#undef PICKSTEP_HITS
  for (; from < to; ++from)
    if ((*from | 0x20) == lower) return from;
  return to;
}

}  // namespace

EitherCaseSearch EitherCaseSearchOfThisProcessor() {
  // AVX-512 is tried before AVX2; null leaves the caller to search each case form its own way.
  static const EitherCaseSearch search = __builtin_cpu_supports("avx512bw") ? FindEitherCaseAvx512
                                         : __builtin_cpu_supports("avx2")   ? FindEitherCaseAvx2
                                                                            : nullptr;
  return search;
}
#else
EitherCaseSearch EitherCaseSearchOfThisProcessor() {
  return nullptr;
}
#endif

}  // namespace platform
