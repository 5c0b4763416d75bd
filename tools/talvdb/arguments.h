// talvdb's arguments and its console. Its texts are UTF-8 on every host, as
// on Linux; on Windows the arguments come from the wide command line (the C
// runtime would give them in the ANSI code page), and what goes to a console
// is written wide (tools/console/console_text.h).
#pragma once

#include <string>
#include <vector>

namespace talvdb {

// The arguments after the program's name, in UTF-8.
std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace talvdb
