#include "tools/talvdb/arguments.h"

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it builds on.
#include <shellapi.h>
// The C runtime's modes of the standard streams.
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "tools/console/console_text.h"
#endif

namespace talvdb {

#ifdef _WIN32
namespace {

std::string Utf8Of(const wchar_t* wide) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<size_t>(size > 0 ? size - 1 : 0), '\0');
  if (size > 1) WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
  return text;
}

}  // namespace

std::vector<std::string> ProgramArguments(int, char**) {
  // Requests are read as bytes: in text mode the C runtime would end the
  // input at the first Ctrl-Z (0x1A), which a value may hold.
  _setmode(_fileno(stdin), _O_BINARY);
  tools::WriteConsolesAsText();
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 1; wide && i < count; ++i) arguments.push_back(Utf8Of(wide[i]));
  LocalFree(wide);
  return arguments;
}
#else
std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}
#endif

}  // namespace talvdb
