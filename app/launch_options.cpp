#include "app/launch_options.h"

#include <stdexcept>

LaunchOptions ParseLaunchOptions(const std::vector<std::string>& words) {
  LaunchOptions options;
  size_t i = 0;
  for (; i < words.size() && words[i].rfind("--", 0) == 0; ++i) {
    const std::string& word = words[i];
    if (word == "--") {
      ++i;
      break;
    }
    if (word == "--terminal") {
      options.terminal = true;
    } else if (word == "--help") {
      options.help = true;
    } else if (word == "--answers" || word.rfind("--answers=", 0) == 0) {
      options.answersFile = word == "--answers" ? (++i < words.size() ? words[i] : "")
                                                : word.substr(word.find('=') + 1);
      if (options.answersFile.empty()) throw std::invalid_argument("--answers needs a FILE");
    } else {
      throw std::invalid_argument("unknown option " + word);
    }
  }
  for (size_t first = i; i < words.size(); ++i) {
    if (i > first) options.script += ' ';
    options.script += words[i];
  }
  return options;
}

FrontEnd ChooseFrontEnd(bool terminalAsked, bool displayPresent, bool onTerminal) {
  if (terminalAsked) return onTerminal ? FrontEnd::kTerminal : FrontEnd::kNone;
  if (displayPresent) return FrontEnd::kWindow;
  return onTerminal ? FrontEnd::kTerminal : FrontEnd::kNone;
}
