// The line ends of a text as bits, 64 bytes to a word, found with the
// widest compares the processor has: a reader that walks the bits finds
// every line without a byte-by-byte search whose each step waits for the
// one before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/block_sizes.h"

namespace platform {

// The most blocks that one call marks: a run of 4 KiB (of 128 bytes in a
// fuzzing build, so that short texts span several runs).
inline constexpr size_t kMostMarkedBlocks = 64 >> kBlockShift;

// Sets bit k of bits[b] when byte 64 * b + k of from is a CR or a LF, for
// the blocks of 64 bytes from `from` (at most kMostMarkedBlocks); every
// byte of those blocks must be readable.
using LineEndMarker = void (*)(const char* from, size_t blocks, uint64_t* bits);

// The widest marker this processor has.
LineEndMarker LineEndMarkerOfThisProcessor();
// Every marker this processor can run, the widest first.
std::vector<LineEndMarker> LineEndMarkersOfThisProcessor();

}  // namespace platform
