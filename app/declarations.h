// The wizard's shared variables, read and written by the window's handlers.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace Declarations {

struct State {
  std::string ScriptPath;
  int32_t CurrentStep = -1;  // -1 before anything is shown, 0 the introduction
  std::string TargetFile;
  std::string TargetProperty;
  // Answers given in advance that no page has used yet: step, option (answers.h).
  std::map<int32_t, int> PendingAnswers;
  // The option chosen last on each step shown, and where to save them when
  // the wizard closes (empty: nowhere); answers.h.
  std::map<int32_t, int> Chosen;
  std::string SaveAnswersPath;
  // How the run went, for the program's exit status (Wizard::ExitStatus).
  bool Finished = false;     // closed by Next on the last page
  bool WriteFailed = false;  // a choice could not be written
  int32_t FailedStep = -1;   // the step whose failed write the page shows, or -1
};

State& state();
void ResetState();

}  // namespace Declarations
