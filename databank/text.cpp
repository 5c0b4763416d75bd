/*
 * Implements the shared text rules: trimming of spaces only, case folding one byte at a time,
 * case-blind comparison and search, and parsing a leading decimal number. Each comparison helper
 * uses UpperChar for case folding. Key matching trims first, then compares without case.
 */
#include "databank/text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/failure.h"

namespace text {

bool MayBeginKey(std::string_view head, std::string_view key) {
  // An all-space head makes find_first_not_of return npos; the min turns that into the head's
  // size, so head becomes empty and matches any key.
  head.remove_prefix(std::min(head.find_first_not_of(' '), head.size()));
  key = TrimView(key);
  // A short head only has to match the key's start: "  na" against "Name " compares "na" with
  // "Na".
  if (head.size() <= key.size()) return EqualsIgnoringCase(head, key.substr(0, head.size()));
  // A longer head must hold the whole key followed only by spaces, so "name  " passes and "names"
  // fails.
  return EqualsIgnoringCase(head.substr(0, key.size()), key) &&
         head.find_first_not_of(' ', key.size()) == std::string_view::npos;
}

std::string_view TrimView(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  return s.substr(b, e - b);
}

std::string Trim(std::string_view s) {
  return std::string(TrimView(s));
}

char UpperChar(char c) {
  // The byte is read as unsigned so that values above 0x7F compare correctly where char is signed.
  auto u = static_cast<unsigned char>(c);
  if (u >= 'a' && u <= 'z') return static_cast<char>(u - 32);
  if (u >= 0xE0 && u <= 0xFE && u != 0xF7) return static_cast<char>(u - 32);
  switch (u) {
    case 0x9A:
      return static_cast<char>(0x8A);
    case 0x9C:
      return static_cast<char>(0x8C);
    case 0x9E:
      return static_cast<char>(0x8E);
    case 0xFF:
      return static_cast<char>(0x9F);
    default:
      return c;
  }
}

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = UpperChar(c);
  return out;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && UpperChar(a[i]) != UpperChar(b[i])) return false;
  return true;
}

bool SameKey(std::string_view a, std::string_view b) {
  return EqualsIgnoringCase(TrimView(a), TrimView(b));
}

bool ContainsIgnoringCase(std::string_view hay, std::string_view needle) {
  if (hay.empty()) return false;
  if (needle.empty()) return true;
  if (needle.size() > hay.size()) return false;
  // Writing the bound as a sum avoids unsigned underflow and tries each start position.
  for (size_t i = 0; i + needle.size() <= hay.size(); ++i)
    if (EqualsIgnoringCase(hay.substr(i, needle.size()), needle)) return true;
  return false;
}

std::string Decimal(int64_t n) {
  return std::to_string(n);
}

bool LeadingNumber(std::string_view s, double& value) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  size_t start = i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  }
  // A sign or point with no digit, such as "-." or "+x", is not a number.
  if (digits == 0) {
    value = 0;
    return false;
  }
  // Only the scanned span is parsed, so "12abc" gives 12; the copy provides the terminating null.
  value = std::strtod(std::string(s.substr(start, i - start)).c_str(), nullptr);
  return true;
}

int32_t RoundToInt32(double value, std::string_view what) {
  double rounded = std::nearbyint(value);  // the default rounding mode sends halves to even
  // The negated test also refuses NaN, which fails both comparisons.
  if (!(rounded >= std::numeric_limits<int32_t>::min() &&
        rounded <= std::numeric_limits<int32_t>::max())) {
    platform::Fail("convert number", "", std::string(what) + " does not fit in 32 bits");
  }
  return static_cast<int32_t>(rounded);
}

}  // namespace text
