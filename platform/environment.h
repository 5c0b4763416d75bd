// The process's environment as the system sees it: variables, the program's
// own directory and file name, the command line and the working directory,
// all as Windows-form texts in the system's code page.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The variable's value, empty when unset. TALV, TEMP and TMP name folders:
// a host absolute path there is given in its Windows form.
std::string Environment(std::string_view name);
// The program's directory in Windows form, without a trailing backslash.
std::string ProgramDirectory();
// The folder, in Windows form, from which the family starts this program:
// the executable's own folder, wherever the program's files are kept.
std::string LaunchDirectory();
// The executable's file name without folders.
std::string ProgramFileName();
// The program's arguments joined by single spaces.
std::string CommandLine();

}  // namespace platform
