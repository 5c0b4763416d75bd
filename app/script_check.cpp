#include "app/script_check.h"

#include <cctype>

#include "app/wizard.h"
#include "pickstep/databank.h"
#include "pickstep/failure.h"
#include "pickstep/program.h"
#include "pickstep/store.h"
#include "pickstep/text.h"

namespace Wizard {
namespace {

// The step a key names by its last digits; -1 for none.
int32_t StepOfKey(std::string_view key) {
  size_t digits = key.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(key[digits - 1]))) --digits;
  if (digits == key.size() || key.size() - digits > 9) return -1;
  return std::stoi(std::string(key.substr(digits)));
}

// The continuation bytes that follow a UTF-8 lead byte; -1 for a byte that
// leads no sequence.
int ContinuationsOf(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return -1;
}

// Whether text holds UTF-8's multi-byte characters and nothing that is not
// UTF-8: such a text was saved in UTF-8, not in the code page.
bool LooksLikeUtf8(std::string_view text) {
  bool multiByte = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) continue;
    const int more = ContinuationsOf(lead);
    if (more < 0 || i + more >= text.size()) return false;
    for (int k = 1; k <= more; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += more;
    multiByte = true;
  }
  return multiByte;
}

// Whether key is Option or Effect with a letter past E and a step number.
bool OptionPastE(std::string_view key) {
  const std::string upper = pickstep::Upper(key);
  for (std::string_view prefix : {"OPTION", "EFFECT"}) {
    if (!upper.starts_with(prefix) || upper.size() < prefix.size() + 2) continue;
    const char letter = upper[prefix.size()];
    if (letter > 'E' && letter <= 'Z' && StepOfKey(upper) >= 0 &&
        upper.find_first_not_of("0123456789", prefix.size() + 1) == std::string::npos)
      return true;
  }
  return false;
}

void CheckLine(const std::string& line, std::vector<ScriptMistake>& found) {
  if (line.find('=') == std::string::npos) return;
  const std::string key = pickstep::KeyOfLine(line);
  if (LooksLikeUtf8(line)) {
    const std::string meant = pickstep::Utf8ToAnsi(pickstep::Trim(line));
    found.push_back({StepOfKey(key), key,
                     "the line is UTF-8 text: \"" + meant + "\" shows as \"" +
                         pickstep::Trim(line) + "\"; save the script in Windows-1252"});
  }
  if (OptionPastE(key))
    found.push_back({StepOfKey(key), key, "a step shows options A to E only; this is never used"});
}

// A step's target that is neither a file nor a name in C:\FileLoc.
void CheckTarget(const std::string& script, int32_t step, std::vector<ScriptMistake>& found) {
  const std::string n = std::to_string(step);
  const std::string file = pickstep::Query(script, "File" + n);
  if (file.empty() || pickstep::FileExists(pickstep::ResolveDatabankPath(file)) ||
      !pickstep::Query("C:\\FileLoc", file).empty())
    return;
  found.push_back({step, "File" + n,
                   "the target databank " + file +
                       " does not exist and C:\\FileLoc does not name it; nothing is written "
                       "on this step"});
}

}  // namespace

std::vector<ScriptMistake> CheckScript(std::string_view named) {
  pickstep::OperationScope operation("CheckScript");
  const std::optional<std::string> script = ExistingScript(named);
  if (!script)
    return {{-1, "",
             "the script " + std::string(named) + " does not exist; the wizard shows the example " +
                 pickstep::ProgramDirectory() + "\\Default.txt instead"}};
  std::vector<ScriptMistake> found;
  for (const std::string& line : pickstep::ReadLines(*script)) CheckLine(line, found);
  const int32_t last = pickstep::CountSeries(*script, "Text") - 1;
  const int32_t first = pickstep::Query(*script, "Intro").empty() ? 0 : 1;
  for (int32_t step = first; step <= last; ++step) CheckTarget(*script, step, found);
  return found;
}

std::string Describe(const ScriptMistake& mistake) {
  std::string text;
  if (mistake.step >= 0) text += "step " + std::to_string(mistake.step) + ", ";
  if (!mistake.key.empty()) text += mistake.key + ": ";
  return text + mistake.text;
}

}  // namespace Wizard
