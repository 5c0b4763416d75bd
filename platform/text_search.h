// A search for a short text in a block of bytes, by its first and last
// bytes sixteen places at a time where the processor has wide compares,
// and memmem elsewhere: the line reader uses it to pass over the lines of a
// block that cannot hold a key (LineReader::NextHoldingText). glibc's
// memmem is built for long texts; a key's run of digits is a few bytes.
#pragma once

#include <string_view>

namespace platform {

// The first place in [from, to) where text begins, or null; text is not
// empty.
const char* FindText(const char* from, const char* to, std::string_view text);

}  // namespace platform
