#include "databank/key_marks.h"

#include <array>
#include <cstdint>

#include "databank/text.h"

namespace Data {
namespace {

// Bytes from the most common in databank lines to the least: separators,
// digits (numbered keys and values), then letters by their frequency in
// English text. Any byte not listed is taken as rarer than all of them.
constexpr std::string_view kCommonFirst = " =0123456789etaoinsrhldcumfpgwybvkxjqz";

// How common a byte is; higher is more common. Capitals count as their
// small letters.
int Commonness(char c) {
  static const std::array<uint8_t, 256> table = [] {
    std::array<uint8_t, 256> t{};
    for (size_t at = 0; at < kCommonFirst.size(); ++at) {
      auto rank = static_cast<uint8_t>(kCommonFirst.size() - at);
      auto small = static_cast<unsigned char>(kCommonFirst[at]);
      t[small] = rank;
      if (small >= 'a' && small <= 'z') t[small - 32] = rank;
    }
    return t;
  }();
  return table[static_cast<unsigned char>(c)];
}

// For each byte, its other case form, or itself when it has none; built once
// from the code page's capitals.
const std::array<char, 256>& OtherForms() {
  static const std::array<char, 256> forms = [] {
    std::array<char, 256> table;
    for (int b = 0; b < 256; ++b) table[static_cast<size_t>(b)] = static_cast<char>(b);
    for (int b = 0; b < 256; ++b) {
      char c = static_cast<char>(b);
      char upper = text::UpperChar(c);
      if (upper == c) continue;
      table[static_cast<size_t>(b)] = upper;
      table[static_cast<unsigned char>(upper)] = c;
    }
    return table;
  }();
  return forms;
}

}  // namespace

std::string KeyMarks(std::string_view key) {
  if (key.empty()) return "";
  char rarest = key.front();
  for (char c : key)
    if (Commonness(c) < Commonness(rarest)) rarest = c;
  // The code page gives each letter one other form at most.
  std::string marks(1, rarest);
  char other = OtherForms()[static_cast<unsigned char>(rarest)];
  if (other != rarest) marks += other;
  return marks;
}

}  // namespace Data
