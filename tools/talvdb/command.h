// The command table of talvdb. Each subsystem registers its commands from its
// own file, so every public operation of the system is reachable from
// scripts; a command binds its argument texts by reference, and the batch
// mode reports the texts an operation changed.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "pickstep/text.h"

namespace talvdb {

// A page of the wizard run without a window, as it was shown, and the
// choice made on it.
struct WizardPage {
  struct Option {
    char letter;
    std::string caption;
    bool selected;
  };
  std::string phase;
  std::string text;
  std::vector<Option> options;  // the visible ones
  char chose = 0;               // the letter chosen on the page, 0 for none
};

struct Result {
  enum class Kind { kNone, kText, kNumber, kFlag, kPair, kPages, kTexts };
  Kind kind = Kind::kNone;
  std::string text;
  int64_t number = 0;
  bool flag = false;
  pickstep::TextPair pair;
  std::vector<WizardPage> pages;
  std::vector<std::string> texts;
  int exitStatus = 0;  // a command that succeeded may still end so (the wizard's)

  static Result None() { return {}; }
  static Result Text(std::string t) { return {Kind::kText, std::move(t), 0, false, {}, {}, {}}; }
  static Result Number(int64_t n) { return {Kind::kNumber, {}, n, false, {}, {}, {}}; }
  static Result Flag(bool f) { return {Kind::kFlag, {}, 0, f, {}, {}, {}}; }
  static Result Pair(pickstep::TextPair p) {
    return {Kind::kPair, {}, 0, false, std::move(p), {}, {}};
  }
  static Result Pages(std::vector<WizardPage> p) {
    return {Kind::kPages, {}, 0, false, {}, std::move(p), {}};
  }
  static Result Texts(std::vector<std::string> t) {
    return {Kind::kTexts, {}, 0, false, {}, {}, std::move(t)};
  }
};

using Args = std::vector<std::string>;

struct Command {
  std::string name;
  std::string usage;  // the arguments, as shown in help
  std::string help;   // one sentence
  size_t minArgs = 0;
  size_t maxArgs = 0;  // SIZE_MAX for any number
  std::function<Result(Args&)> run;
};

const Command* FindCommand(const std::string& name);
const std::vector<Command>& AllCommands();

// Registers commands from a file's static initialisation.
struct Registrar {
  Registrar(std::initializer_list<Command> commands);
};

// The name talvdb was started under (its argv[0]), kept by main: a command
// that runs as another program of the family gives it back afterwards.
void RememberOwnName(std::string name);
const std::string& OwnName();

// A number argument, or a usage error.
int32_t ParseInt32(const std::string& text, const std::string& what);

// Thrown for a call whose words are off (exit status 2). The message is
// UTF-8, as printed: an argument quoted in it is converted back.
struct UsageError {
  std::string message;
};

}  // namespace talvdb
