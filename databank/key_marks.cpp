#include "databank/key_marks.h"

#include <array>
#include <cstdint>

#include "databank/text.h"
#include "platform/line_reader.h"

namespace Data {
namespace {

// A mark held by more than this many other lines within this many bytes is
// no filter worth its searching.
constexpr int kMostMisses = 8;
constexpr uint64_t kWindowBytes = 4096;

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

// A run of caseless bytes shorter than this is held by too many lines.
constexpr size_t kLeastTextBytes = 3;

// The longest run of bytes of key that have no other case form.
std::string CaselessRun(std::string_view key) {
  const std::array<char, 256>& forms = OtherForms();
  std::string_view longest;
  size_t start = 0;
  for (size_t at = 0; at <= key.size(); ++at) {
    if (at < key.size() && forms[static_cast<unsigned char>(key[at])] == key[at]) continue;
    if (at - start > longest.size()) longest = key.substr(start, at - start);
    start = at + 1;
  }
  return longest.size() >= kLeastTextBytes ? std::string(longest) : std::string();
}

}  // namespace

KeyMarks::KeyMarks(std::string_view key) : text_(CaselessRun(key)) {
  // One character per letter (its case forms are marks together), ordered
  // from the least common; insertion keeps the key's order among equals.
  const std::array<char, 256>& forms = OtherForms();
  std::array<bool, 256> seen{};
  for (char c : key) {
    if (seen[static_cast<unsigned char>(c)]) continue;
    seen[static_cast<unsigned char>(c)] = true;
    seen[static_cast<unsigned char>(forms[static_cast<unsigned char>(c)])] = true;
    size_t at = order_.size();
    while (at > 0 && Commonness(order_[at - 1]) > Commonness(c)) --at;
    order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(at), c);
  }
  Next();
}

bool KeyMarks::NextCandidate(platform::LineReader& reader, std::string_view& line) const {
  if (!text_.empty()) return reader.NextHoldingText(text_, line);
  return reader.NextHolding(marks_, line);
}

void KeyMarks::Next() {
  marks_.clear();
  misses_ = 0;
  if (next_ >= order_.size()) return;
  char c = order_[next_++];
  marks_ += c;
  // The code page gives each letter one other form at most.
  char other = OtherForms()[static_cast<unsigned char>(c)];
  if (other != c) marks_ += other;
}

void KeyMarks::Missed(uint64_t offset) {
  if (marks_.empty()) return;
  if (misses_ == 0 || offset - windowStart_ >= kWindowBytes) {
    windowStart_ = offset;
    misses_ = 0;
  }
  if (++misses_ > kMostMisses) Next();
}

}  // namespace Data
