// Access to a databank by position: the key and value of the line with a
// given number, and the number of lines. Lines are numbered from 1 in file
// order, every line counts (blank ones and ones without "=" too), and an empty
// last line is not counted. Both answer from their cache rings while the file
// is unchanged, so a look-up past the end also leaves the line count there.
#pragma once

#include <cstdint>
#include <string_view>

#include "databank/text.h"

namespace Data {

// Key and value (trimmed) of line number; the empty pair when that line does
// not exist or holds no "=", and for a missing or empty databank.
text::TextPair QueryByLineNumber(std::string_view databank, int32_t number);
// The number of lines; 0 for an empty file. A missing databank is a failure.
int32_t LineCount(std::string_view databank);

}  // namespace Data
