// Windows hands a program one command line, which the program's C runtime
// splits into arguments again. Each argument is quoted so that it comes
// back as it was given: spaces and tabs inside double quotes, a double quote
// as \", and backslashes doubled only where a double quote follows them.
#pragma once

#include <string>
#include <vector>

namespace platform::windows {

// One argument as the C runtime reads it back.
std::wstring QuotedArgument(const std::wstring& argument);

// The command line of argv, each argument quoted and one space between.
std::wstring CommandLineOf(const std::vector<std::wstring>& argv);

}  // namespace platform::windows
