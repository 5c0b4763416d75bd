// Text rules shared by the whole system: texts are 8-bit Windows-1252,
// trimming removes spaces (code 32) at both ends and nothing else, and
// capitals follow the code page, so "é" and "É" name one key.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pickstep/text.h"

namespace text {

// Whether head, the first part of a line that holds no "=" in it, could
// still begin a key equal to key when trimmed (letter case ignored): spaces,
// then the key, then spaces, as far as head goes.
bool MayBeginKey(std::string_view head, std::string_view key);

// A record of two texts: a key and a value, or a source and a body.
using TextPair = pickstep::TextPair;

std::string_view TrimView(std::string_view s);
std::string Trim(std::string_view s);
char UpperChar(char c);
std::string Upper(std::string_view s);
// Trimmed and in capitals, compared.
bool SameKey(std::string_view a, std::string_view b);
bool EqualsIgnoringCase(std::string_view a, std::string_view b);
// Whether needle occurs in hay, ignoring case; the empty needle is contained
// in every text that is not empty.
bool ContainsIgnoringCase(std::string_view hay, std::string_view needle);
std::string Decimal(int64_t n);
// The decimal number a text begins with (leading spaces skipped, an optional
// sign, digits and an optional fraction); false when it begins with none.
bool LeadingNumber(std::string_view s, double& value);
// Rounds to the nearest whole number, halves to even; fails (throws) when the
// result does not fit in 32 bits.
int32_t RoundToInt32(double value, std::string_view what);

}  // namespace text
