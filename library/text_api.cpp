// The text rules and code-page conversions of the library (text.h).
#include "databank/text.h"
#include "pickstep/text.h"
#include "platform/codepage.h"

namespace pickstep {

// The trim, capitals and key comparison come from the databank's own text module, so a caller
// compares keys as the store does.
std::string Trim(std::string_view text) {
  return text::Trim(text);
}

std::string Upper(std::string_view text) {
  return text::Upper(text);
}

bool SameKey(std::string_view a, std::string_view b) {
  return text::SameKey(a, b);
}

// The code-page conversions live in the platform layer; these calls only forward to it.
std::string AnsiToUtf8(std::string_view ansi) {
  return platform::AnsiToUtf8(ansi);
}

std::string Utf8ToAnsi(std::string_view utf8) {
  return platform::Utf8ToAnsi(utf8);
}

std::optional<CharacterOutsideAnsi> FirstCharacterOutsideAnsi(std::string_view utf8) {
  return platform::FirstCharacterOutsideAnsi(utf8);
}

std::string EscapeMalformedUtf8(std::string_view text) {
  return platform::EscapeMalformedUtf8(text);
}

}  // namespace pickstep
