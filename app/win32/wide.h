// Texts between the step engine, which speaks the family's 8-bit code page,
// and Windows' wide calls; and the program's arguments, read from the wide
// command line (the C runtime would give them in the ANSI code page, losing
// what it cannot hold).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace win32 {

std::wstring WideOfUtf8(std::string_view utf8);
std::string Utf8Of(std::wstring_view wide);
// The engine's texts (the family's code page) as wide text, and back.
std::wstring WideOfAnsi(const std::string& ansi);
std::string AnsiOf(std::wstring_view wide);

// The arguments after the program's name, in UTF-8.
std::vector<std::string> ProgramArguments();

}  // namespace win32
