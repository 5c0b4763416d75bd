#include "platform/codepage.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace platform {
namespace {
// Code points of 0x80..0x9F in Windows-1252; 0 marks the five unassigned bytes,
// which map to the C1 controls of the same value, as Windows itself does.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

uint32_t CodePointOf(unsigned char c) {
  if (c >= 0x80 && c < 0xA0 && kHigh[c - 0x80] != 0) return kHigh[c - 0x80];
  return c;
}

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

int AnsiOf(uint32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  for (int i = 0; i < 32; ++i) {
    if (kHigh[i] == cp) return 0x80 + i;
    if (kHigh[i] == 0 && cp == static_cast<uint32_t>(0x80 + i)) return 0x80 + i;
  }
  return -1;
}

// How many bytes at the start are ASCII, which both encodings share;
// looked at eight bytes at a time.
size_t AsciiPrefix(std::string_view text) {
  size_t at = 0;
  for (; at + 8 <= text.size(); at += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + at, sizeof word);
    if (word & 0x8080808080808080ull) break;
  }
  while (at < text.size() && static_cast<unsigned char>(text[at]) < 0x80) ++at;
  return at;
}

// The length of the well-formed UTF-8 character at the start of text, with
// its code point; 0 when the bytes there form none (a stray continuation
// byte, a cut or overlong sequence, a surrogate, beyond U+10FFFF).
size_t DecodeUtf8(std::string_view text, uint32_t& cp) {
  auto c = static_cast<unsigned char>(text[0]);
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  size_t length;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  auto second = static_cast<unsigned char>(text[1]);
  if (second < low || second > high) return 0;
  cp = c & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    auto cc = static_cast<unsigned char>(text[k]);
    if ((cc & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (cc & 0x3F);
  }
  return length;
}

}  // namespace

void AppendAnsiAsUtf8(std::string& out, std::string_view ansi) {
  size_t ascii = AsciiPrefix(ansi);
  out.append(ansi.data(), ascii);
  for (unsigned char c : ansi.substr(ascii)) AppendUtf8(out, CodePointOf(c));
}

std::string AnsiToUtf8(std::string_view ansi) {
  std::string out;
  out.reserve(ansi.size());
  AppendAnsiAsUtf8(out, ansi);
  return out;
}

std::string Utf8ToAnsi(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    uint32_t cp;
    size_t length = DecodeUtf8(utf8.substr(i), cp);
    if (length == 0) {
      out += utf8[i++];  // a malformed byte, kept as the byte it is
      continue;
    }
    int ansi = AnsiOf(cp);
    out += ansi < 0 ? '?' : static_cast<char>(ansi);
    i += length;
  }
  return out;
}

std::optional<CharacterOutsideAnsi> FirstCharacterOutsideAnsi(std::string_view utf8) {
  for (size_t i = AsciiPrefix(utf8); i < utf8.size();) {
    uint32_t cp;
    size_t length = DecodeUtf8(utf8.substr(i), cp);
    if (length == 0) {
      ++i;
      continue;
    }
    if (AnsiOf(cp) < 0) return CharacterOutsideAnsi{std::string(utf8.substr(i, length)), cp};
    i += length;
  }
  return std::nullopt;
}

std::string EscapeMalformedUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    uint32_t cp;
    size_t length = DecodeUtf8(text.substr(i), cp);
    if (length == 0) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(text[i++]));
      out += escaped;
      continue;
    }
    out.append(text.substr(i, length));
    i += length;
  }
  return out;
}

}  // namespace platform
