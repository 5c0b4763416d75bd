// Starting another program of the family from a command text. The text is
// split into the program and its arguments by the Windows command-line rules
// and never passes through a shell; the program's path is mapped like any
// other path. The call returns once the program has started, without waiting
// for it: an intermediate process starts it and is reaped at once, so the
// started program belongs to the system's init and never lingers as a zombie.
// Its standard streams are the null device, not its starter's, and it runs
// in a session of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The started program finds the window state in this environment variable
// (decimal); a program with a window may honour it, 6 meaning minimized
// without taking the focus.
inline constexpr const char* kWindowStateVariable = "TALV_WINDOW_STATE";

// The words of a command line by the rules of CommandLineToArgvW. The program
// name runs to the next quote when it begins with one, else to the next space
// or tab, and knows no backslash rules. In the arguments, 2n backslashes
// before a quote give n backslashes and the quote opens or closes quoting,
// 2n+1 give n and a literal quote, other backslashes stay, and "" inside
// quotes gives a literal quote and closes quoting. Leading blanks are skipped.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// Starts the program that the command line names and returns its process
// number. An unquoted program name holding spaces is tried at each space,
// shortest first, as Windows does. A name ending in ".EXE" (any case) with no
// such file is started from the same path without the extension, which is
// how the family's programs are built on this host. Fails when no program can
// be started. check, when given, is shown the program's host file before it
// starts, and fails to have nothing started.
using ProgramCheck = std::function<void(const std::string& programHost)>;
long StartProgram(std::string_view commandLine, int32_t windowState,
                  const ProgramCheck& check = {});

}  // namespace platform
