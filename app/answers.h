// Answers given in advance: a STEP=LETTER text names the option to choose on
// a step, on talvdb's command line or in an answers file that an installation
// keeps under version control. A run can save its own choices as such a
// file, to repeat the set-up on the next machine. A file is checked against the script before
// the wizard starts, so a mistyped line stops the run, naming the line,
// before anything is written. The window and the terminal preselect each
// answer once, the first time its step is shown, so that a choice the user
// makes afterwards stands when they come back to the step.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace Wizard {

// Step number to option index (0 for "A" to 4 for "E").
using Answers = std::map<int32_t, int>;

struct Answer {
  int32_t step = 0;
  int option = 0;
};

// Parses "STEP=LETTER" (spaces around either part allowed, the letter in
// either case). Throws std::invalid_argument saying what is wrong.
Answer ParseAnswer(std::string_view text);

// Reads an answers file: one STEP=LETTER a line, "#" starts a comment,
// blank lines are skipped. Each answer must name a step that the script
// shows as a page and a letter whose option that step shows, and no step may
// be answered twice. Fails naming the file and the line otherwise; a path
// that names a pipe or a device is refused without being opened.
Answers ReadAnswers(std::string_view path, std::string_view scriptPath);

// The answers the engine preselects from now on (empty: none).
void PreselectAnswers(Answers answers);
// The answer for the step being shown, the first time it is asked for.
std::optional<int> TakeAnswer(int32_t step);

// Saving a run's choices. Every option choice of the engine is noted; when
// the wizard closes, the last choice of each step shown goes to the file,
// as lines that ReadAnswers takes for the same script (a choice of an option
// that its step hides is left out), under a comment naming the script.
void SaveAnswersOnClose(std::string path);
void NoteChoice(int32_t step, int option);
// The file's text for these choices.
std::string AnswersText(const Answers& chosen, std::string_view scriptPath);
// Writes the file when a path was given; throws pickstep::Failure when it
// cannot be written, leaving any file of that name as it was.
void SaveChosenAnswers();

}  // namespace Wizard
