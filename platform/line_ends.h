// Where the lines of a block of bytes end, 64 bytes to a word: one bit for
// each CR and each LF. Wide compares find them where the processor has
// them, so a scan that looks at every line of a file (CountSeries) walks
// from line to line by the bits instead of searching each line's end.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Sets bit i % 64 of ends[i / 64] exactly when bytes[i] is a CR or a LF,
// for i < size; ends holds (size + 63) / 64 words.
void MarkLineEnds(const char* bytes, size_t size, uint64_t* ends);

}  // namespace platform
