/*
 * Converts text between UTF-8 and Windows' UTF-16 with the two-call pattern of MultiByteToWideChar
 * and WideCharToMultiByte: the first call measures the result and the second fills it. The
 * code-page conversions pass through UTF-8 using the engine's AnsiToUtf8 and Utf8ToAnsi. The
 * program's arguments are read from the wide command line and returned in UTF-8.
 */
#include "app/win32/wide.h"

#include <windows.h>
// After windows.h, which it builds on.
#include <shellapi.h>

#include "pickstep/text.h"

namespace win32 {

std::wstring WideOfUtf8(std::string_view utf8) {
  if (utf8.empty()) return {};
  // The length is given explicitly, so the input needs no terminating null and the result holds
  // none.
  const int length = static_cast<int>(utf8.size());
  const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
  // A failed conversion reports 0, which gives an empty string rather than a negative size.
  std::wstring wide(static_cast<size_t>(size > 0 ? size : 0), L'\0');
  if (size > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(), size);
  return wide;
}

std::string Utf8Of(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int length = static_cast<int>(wide.size());
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(size > 0 ? size : 0), '\0');
  if (size > 0)
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, utf8.data(), size, nullptr, nullptr);
  return utf8;
}

std::wstring WideOfAnsi(const std::string& ansi) {
  return WideOfUtf8(pickstep::AnsiToUtf8(ansi));
}

std::string AnsiOf(std::wstring_view wide) {
  return pickstep::Utf8ToAnsi(Utf8Of(wide));
}

std::vector<std::string> ProgramArguments() {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  // Index 0 is the program's name and is skipped; a null array from CommandLineToArgvW gives no
  // arguments.
  for (int i = 1; wide && i < count; ++i) arguments.push_back(Utf8Of(wide[i]));
  LocalFree(wide);
  return arguments;
}

}  // namespace win32
