// Mistakes in a wizard script that the wizard passes over without a word,
// keeping its documented behaviour: a script path that names no file (the
// example is shown instead), options past E (never shown), UTF-8 text in a
// script that is read in the Windows-1252 code page ("Café" shows as
// "CafÃ©"), and a step whose target databank is neither a file nor a name in
// C:\FileLoc (nothing is written on it). talvdb check-script lists them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Wizard {

struct ScriptMistake {
  int32_t step = -1;  // the step it concerns; -1 for the whole script
  std::string key;    // the key it concerns; empty for none
  std::string text;   // what is wrong and what the wizard does about it
};

// The mistakes of the script named as on pickstep's command line, in the
// order of the file's lines, then of the steps. A script that exists but
// cannot be read is a failure (pickstep::Failure).
std::vector<ScriptMistake> CheckScript(std::string_view named);

// "step 2, OptionF2: ..." for one mistake.
std::string Describe(const ScriptMistake& mistake);

}  // namespace Wizard
