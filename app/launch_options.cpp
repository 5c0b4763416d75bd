/*
 * Turns pickstep's arguments into LaunchOptions and picks a front end. Options are read only while
 * words start with "--". The first other word, or the word after "--", begins the script name, and
 * all later words are joined with single spaces. For example, "--terminal My Script.txt" gives the
 * script "My Script.txt".
 */
#include "app/launch_options.h"

#include <stdexcept>

namespace {

// Reads "NAME FILE" or "NAME=FILE" at words[i] into file, moving i past a
// separate FILE; false when words[i] is another option.
bool TakesFile(const std::vector<std::string>& words, size_t& i, const std::string& name,
               std::string& file) {
  // A bare name takes the next word as FILE; with no next word FILE is empty, which throws.
  const std::string& word = words[i];
  if (word == name)
    file = ++i < words.size() ? words[i] : "";
  else if (word.rfind(name + "=", 0) == 0)
    file = word.substr(name.size() + 1);
  else
    return false;
  if (file.empty()) throw std::invalid_argument(name + " needs a FILE");
  return true;
}

}  // namespace

LaunchOptions ParseLaunchOptions(const std::vector<std::string>& words) {
  LaunchOptions options;
  size_t i = 0;
  // Reading stops at the first word not starting with "--", so a later "--answers" becomes part of
  // the script name.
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
    } else if (TakesFile(words, i, "--answers", options.answersFile) ||
               TakesFile(words, i, "--save-answers", options.saveAnswersFile)) {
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
  // When the terminal is asked for but none is present, the result is kNone even if a display
  // exists.
  if (terminalAsked) return onTerminal ? FrontEnd::kTerminal : FrontEnd::kNone;
  if (displayPresent) return FrontEnd::kWindow;
  return onTerminal ? FrontEnd::kTerminal : FrontEnd::kNone;
}
