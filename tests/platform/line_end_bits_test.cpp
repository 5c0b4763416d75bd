// Every line end marker this processor can run marks exactly the CR and LF
// bytes of a block, whatever else the bytes are.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/line_end_bits.h"

namespace {

TEST(LineEndBitsTest, EveryMarkerMarksTheCrAndLfBytesAndNoOther) {
  constexpr size_t kBlocks = 3;
  std::mt19937 random(7);
  // Bytes near CR and LF in value, and the bytes with the high bit set,
  // which a signed compare could take for others.
  const std::string kBytes = std::string("\r\n\t\x0b\x0c\x0e\x8a\x8d\xff a=", 13) + '\0';
  for (platform::LineEndMarker mark : platform::LineEndMarkersOfThisProcessor()) {
    for (int round = 0; round < 200; ++round) {
      std::string text(64 * kBlocks, ' ');
      for (char& c : text)
        c = kBytes[std::uniform_int_distribution<size_t>(0, kBytes.size() - 1)(random)];
      uint64_t bits[kBlocks] = {};
      mark(text.data(), kBlocks, bits);
      for (size_t at = 0; at < text.size(); ++at) {
        const bool marked = (bits[at / 64] >> (at % 64) & 1) != 0;
        ASSERT_EQ(marked, text[at] == '\r' || text[at] == '\n') << "byte " << at;
      }
    }
  }
}

}  // namespace
