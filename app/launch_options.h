// What pickstep is asked to do. Its own options stand at the start of the
// command line: --terminal, --answers FILE, --save-answers FILE and --help, with "--" ending them
// for a script whose name starts with dashes. The rest of the command line,
// joined as one text, names the wizard script as it always has.
#pragma once

#include <string>
#include <vector>

struct LaunchOptions {
  bool terminal = false;        // the terminal front end even where a display is
  std::string answersFile;      // STEP=LETTER lines to preselect; empty for none
  std::string saveAnswersFile;  // where the choices go when the wizard closes
  bool help = false;
  std::string script;  // the command line's remaining words, joined by spaces
};

constexpr const char* kPickstepUsage =
    "usage: pickstep [--terminal] [--answers FILE] [--save-answers FILE] [--] [SCRIPT]\n"
    "       pickstep --help\n";

// Reads the program's arguments (without its name). Throws
// std::invalid_argument for an unknown option or a missing FILE.
LaunchOptions ParseLaunchOptions(const std::vector<std::string>& words);

enum class FrontEnd {
  kWindow,
  kTerminal,
  kNone,  // neither a display nor a terminal to show the wizard on
};

// The window wherever a display is; the terminal when asked for, or when
// there is no display but standard input and output are a terminal.
FrontEnd ChooseFrontEnd(bool terminalAsked, bool displayPresent, bool onTerminal);
