// The texts of the family's files: 8-bit Windows-1252, trimmed of spaces
// (code 32) at both ends and nothing else, compared in capitals of that code
// page, so "é" and "É" name one key. Every text the library takes or gives is
// in that code page; these convert at the boundary with UTF-8.
//
//   std::string key = pickstep::Utf8ToAnsi("Größe");
//   pickstep::Set("Sample.cfg", key, "12");
//   std::cout << pickstep::AnsiToUtf8(pickstep::Query("Sample.cfg", key));
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pickstep/export.h"

namespace pickstep {

// Two texts: a key and its value, or a source and a body.
struct TextPair {
  std::string first;
  std::string second;
};

inline bool operator==(const TextPair& a, const TextPair& b) {
  return a.first == b.first && a.second == b.second;
}
inline bool operator!=(const TextPair& a, const TextPair& b) {
  return !(a == b);
}

PICKSTEP_API std::string Trim(std::string_view text);
PICKSTEP_API std::string Upper(std::string_view text);
// Whether two keys name the same entry: trimmed and in capitals, equal.
PICKSTEP_API bool SameKey(std::string_view a, std::string_view b);

PICKSTEP_API std::string AnsiToUtf8(std::string_view ansi);
// Characters that Windows-1252 cannot hold become "?"; malformed UTF-8 bytes
// are taken as Windows-1252 bytes, so no input is lost silently.
PICKSTEP_API std::string Utf8ToAnsi(std::string_view utf8);

// A character of a UTF-8 text that Windows-1252 has no place for.
struct CharacterOutsideAnsi {
  std::string utf8;  // the character itself
  uint32_t codePoint;
};
// The first such character of a UTF-8 text, if any; malformed bytes are no
// characters here, as Utf8ToAnsi keeps them as bytes.
PICKSTEP_API std::optional<CharacterOutsideAnsi> FirstCharacterOutsideAnsi(std::string_view utf8);
// The text as well-formed UTF-8: each byte that is no part of a well-formed
// character is written as "\xHH".
PICKSTEP_API std::string EscapeMalformedUtf8(std::string_view text);

}  // namespace pickstep
