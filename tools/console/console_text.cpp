/*
 * Sends std::cout and std::cerr, where each is a console, through a WideTextBuffer that writes
 * with WriteConsoleW. Bytes collect in pending_, and a line end or a flush calls HandOn. HandOn
 * converts the longest prefix that ends on a whole UTF-8 character to UTF-16 and keeps the rest
 * for the next write. On other hosts WriteConsolesAsText does nothing.
 */
#include "tools/console/console_text.h"

#ifdef _WIN32
#include <windows.h>

#include <cstring>
#include <iostream>

namespace tools {
namespace {

// The length of the part of text that ends with a whole UTF-8 character.
size_t WholeCharacters(std::string_view text) {
  const size_t end = text.size();
  for (size_t back = 1; back <= 3 && back <= end; ++back) {
    const auto byte = static_cast<unsigned char>(text[end - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte
    const size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    // A lead byte whose character needs more bytes than are left cuts the text before it. For "a"
    // then 0xC3, back 1 meets a 2-byte lead, so 1 is returned and 0xC3 waits. For 0xE2 0x82 0xAC,
    // back 3 meets a 3-byte lead, so the whole text is returned.
    return length > back ? end - back : end;
  }
  return end;
}

std::wstring WideOf(std::string_view text) {
  if (text.empty()) return {};
  // The first call measures the UTF-16 length and the second fills the string.
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

void PutOnConsole(std::ostream& stream, DWORD which) {
  const HANDLE console = GetStdHandle(which);
  DWORD mode = 0;
  // A file or a pipe fails GetConsoleMode, so that stream keeps its buffer and goes on writing
  // UTF-8 bytes.
  if (console == INVALID_HANDLE_VALUE || !GetConsoleMode(console, &mode)) return;
  // Bytes already buffered go out first, through the old buffer, so they keep their order.
  stream.flush();
  // Never destroyed: the standard streams are flushed after the other
  // statics of the program are gone.
  auto* buffer = new WideTextBuffer([console](std::wstring_view text) {
    DWORD written = 0;
    WriteConsoleW(console, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  });
  stream.rdbuf(buffer);
}

}  // namespace

// No put area is ever set, so each single character written arrives here.
int WideTextBuffer::overflow(int c) {
  if (c == traits_type::eof()) return traits_type::not_eof(c);
  pending_ += static_cast<char>(c);
  if (c == '\n') HandOn();
  return c;
}

std::streamsize WideTextBuffer::xsputn(const char* text, std::streamsize size) {
  pending_.append(text, static_cast<size_t>(size));
  if (std::memchr(text, '\n', static_cast<size_t>(size))) HandOn();
  return size;
}

int WideTextBuffer::sync() {
  HandOn();
  return 0;
}

void WideTextBuffer::HandOn() {
  const size_t whole = WholeCharacters(pending_);
  if (whole == 0) return;
  sink_(WideOf(std::string_view(pending_).substr(0, whole)));
  pending_.erase(0, whole);
}

void WriteConsolesAsText() {
  PutOnConsole(std::cout, STD_OUTPUT_HANDLE);
  PutOnConsole(std::cerr, STD_ERROR_HANDLE);
}

}  // namespace tools
#else
namespace tools {

void WriteConsolesAsText() {}

}  // namespace tools
#endif
