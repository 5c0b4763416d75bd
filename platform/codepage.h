// Texts of the system are 8-bit Windows-1252; the host speaks UTF-8 in file
// names, on the terminal and in JSON. These convert at that boundary.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pickstep/text.h"

namespace platform {

std::string AnsiToUtf8(std::string_view ansi);
// The same, appended to out: file names are built this way on every file
// operation, so the usual all-ASCII name is one copy.
void AppendAnsiAsUtf8(std::string& out, std::string_view ansi);
// Characters that Windows-1252 cannot hold become "?"; malformed UTF-8 bytes
// are taken as Windows-1252 bytes, so no input is lost silently.
std::string Utf8ToAnsi(std::string_view utf8);

// A character of a UTF-8 text that Windows-1252 has no place for.
using CharacterOutsideAnsi = pickstep::CharacterOutsideAnsi;
// The first such character of a UTF-8 text, if any. Malformed bytes are no
// characters here: Utf8ToAnsi keeps them as bytes.
std::optional<CharacterOutsideAnsi> FirstCharacterOutsideAnsi(std::string_view utf8);

// The text as well-formed UTF-8: each byte that is no part of a well-formed
// character is written as "\xHH" (backslash, x, two hex digits).
std::string EscapeMalformedUtf8(std::string_view text);

}  // namespace platform
