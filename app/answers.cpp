/*
 * Parses STEP=LETTER answers, checks them against the pages and options of a wizard script, and
 * keeps them in the shared Declarations state. ReadAnswers runs each non-comment line through
 * ParseAnswer and then Mismatch. It stops at the first bad or repeated step with a
 * pickstep::Failure naming the file and line. TakeAnswer hands each pending answer out once.
 * NoteChoice records choices, which SaveChosenAnswers writes through AnswersText when
 * SaveAnswersOnClose has given a path.
 */
#include "app/answers.h"

#include <charconv>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/declarations.h"
#include "pickstep/databank.h"
#include "pickstep/failure.h"
#include "pickstep/program.h"

namespace Wizard {
namespace {

constexpr const char* kByteOrderMark = "\xEF\xBB\xBF";

// Only spaces and tabs are trimmed; any other character stays part of the text.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Adds option to 'A', so 0 gives "A" and 3 gives "D".
std::string Letter(int option) {
  return std::string(1, static_cast<char>('A' + option));
}

// The steps the script shows as pages: 1 to m after an introduction; without
// one, the step-0 page comes first.
struct ScriptSteps {
  int32_t first = 0;
  int32_t last = 0;
};

ScriptSteps StepsOf(std::string_view script) {
  ScriptSteps steps;
  // A non-empty "Intro" value means the introduction takes step 0, so pages start at 1.
  steps.first = pickstep::Query(script, "Intro").empty() ? 0 : 1;
  // A count of 4 gives last 3; a count of 0 gives -1, so every step is then out of range.
  steps.last = pickstep::CountSeries(script, "Text") - 1;
  return steps;
}

// What is wrong with an answer for this script, or nothing.
std::string Mismatch(const Answer& a, const ScriptSteps& steps, std::string_view script) {
  const std::string step = std::to_string(a.step);
  // The range is checked first, so options are looked up only for steps shown as pages.
  if (a.step < steps.first || a.step > steps.last) return "the script has no step " + step;
  // An option exists when its key, such as "OptionB2", has a non-empty value.
  if (pickstep::Query(script, "Option" + Letter(a.option) + step).empty())
    return "step " + step + " has no option " + Letter(a.option);
  // An empty text means the answer fits the script.
  return "";
}

// Marked noreturn so callers need no value after it; the operation is always "Answers".
[[noreturn]] void FailAt(const std::string& where, std::string_view path, std::string reason) {
  throw pickstep::Failure("Answers", where, std::string(path), std::move(reason));
}

}  // namespace

// Splits at the first '=', so " 2 = b " gives step 2 and option 1.
Answer ParseAnswer(std::string_view text) {
  const size_t eq = text.find('=');
  if (eq == std::string_view::npos)
    throw std::invalid_argument("a choice is STEP=LETTER, such as 2=B");
  const std::string_view step = TrimBlanks(text.substr(0, eq));
  const std::string_view letter = TrimBlanks(text.substr(eq + 1));
  Answer a;
  // from_chars takes a leading '-', so "-1" parses; Mismatch later rejects it as no step. It does
  // not take '+', and a number that overflows int32_t sets error.
  auto [end, error] = std::from_chars(step.data(), step.data() + step.size(), a.step);
  // The end check rejects trailing text such as "2x".
  if (step.empty() || error != std::errc() || end != step.data() + step.size())
    throw std::invalid_argument("STEP must be a step number, such as 2 in 2=B");
  // An empty letter or one such as "BC" fails here.
  if (letter.size() != 1) throw std::invalid_argument("a choice is STEP=LETTER, such as 2=B");
  char c = letter[0];
  // Lower-case a to e are folded to upper case; other letters then fail the range check.
  if (c >= 'a' && c <= 'e') c = static_cast<char>(c - 'a' + 'A');
  if (c < 'A' || c > 'E') throw std::invalid_argument("the letter of a choice is A to E");
  // The option index is 0 to 4.
  a.option = c - 'A';
  return a;
}

Answers ReadAnswers(std::string_view path, std::string_view scriptPath) {
  pickstep::OperationScope operation("Answers");
  // ReadLines refuses a pipe or a device, which could block or never end.
  std::vector<std::string> lines = pickstep::ReadLines(path);
  // Editors on Windows start a UTF-8 file with a byte-order mark.
  if (!lines.empty() && lines[0].starts_with(kByteOrderMark))
    lines[0].erase(0, std::string_view(kByteOrderMark).size());
  // The script's page range is worked out once for all lines.
  const ScriptSteps steps = StepsOf(scriptPath);
  Answers answers;
  // Maps each step to the first line that answered it, for the duplicate message.
  std::map<int32_t, int> lineOfStep;
  for (int number = 1; number <= static_cast<int>(lines.size()); ++number) {
    const std::string_view line = lines[number - 1];
    // Everything from the first '#' is dropped, so "2=B # note" leaves "2=B" and a comment-only
    // line is skipped.
    std::string_view content = TrimBlanks(line.substr(0, line.find('#')));
    if (content.empty()) continue;
    const std::string where = "read line " + std::to_string(number);
    const std::string quoted = " (" + std::string(content) + ")";
    Answer a;
    try {
      a = ParseAnswer(content);
    } catch (const std::invalid_argument& e) {
      // Turns the parse error into a Failure naming the file and line, with the offending text
      // appended.
      FailAt(where, path, e.what() + quoted);
    }
    std::string mismatch = Mismatch(a, steps, scriptPath);
    if (!mismatch.empty()) FailAt(where, path, mismatch + quoted);
    // emplace keeps an existing entry, so earlier->second is the line that answered the step
    // first.
    auto [earlier, fresh] = lineOfStep.emplace(a.step, number);
    if (!fresh)
      FailAt(where, path,
             "step " + std::to_string(a.step) + " is answered on line " +
                 std::to_string(earlier->second) + " already" + quoted);
    answers[a.step] = a.option;
  }
  return answers;
}

// Replaces any answers still pending.
void PreselectAnswers(Answers answers) {
  Declarations::state().PendingAnswers = std::move(answers);
}

// The answer is erased once taken, so a second call for the same step returns nothing.
std::optional<int> TakeAnswer(int32_t step) {
  auto& pending = Declarations::state().PendingAnswers;
  auto found = pending.find(step);
  if (found == pending.end()) return std::nullopt;
  int option = found->second;
  pending.erase(found);
  return option;
}

// An empty path leaves SaveChosenAnswers writing nothing.
void SaveAnswersOnClose(std::string path) {
  Declarations::state().SaveAnswersPath = std::move(path);
}

// Later choices overwrite earlier ones, so each step keeps its last choice.
void NoteChoice(int32_t step, int option) {
  Declarations::state().Chosen[step] = option;
}

// Writes two comment lines, then one STEP=LETTER line per choice in ascending step order, as the
// map keeps them.
std::string AnswersText(const Answers& chosen, std::string_view scriptPath) {
  std::string text = "# Answers for the wizard script " + std::string(scriptPath) +
                     "\n# Replay: pickstep --answers FILE SCRIPT, or talvdb wizard SCRIPT "
                     "--answers FILE\n";
  const ScriptSteps steps = StepsOf(scriptPath);
  for (const auto& [step, option] : chosen) {
    const Answer a{step, option};
    // Drops choices that ReadAnswers would reject for this script.
    if (Mismatch(a, steps, scriptPath).empty())
      text += std::to_string(step) + "=" + Letter(option) + "\n";
  }
  return text;
}

void SaveChosenAnswers() {
  const auto& d = Declarations::state();
  if (d.SaveAnswersPath.empty()) return;
  pickstep::OperationScope operation("SaveAnswers");
  pickstep::WriteTextFile(d.SaveAnswersPath, AnswersText(d.Chosen, d.ScriptPath));
}

}  // namespace Wizard
