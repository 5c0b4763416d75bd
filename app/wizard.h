// The step engine of the wizard: the start-up sequence, Prog, and the actions
// behind the window's buttons. It pages through a wizard script (a databank
// with the keys Intro, and per step Text, File, Property, Default, Option and
// Effect followed by the step number) and writes each choice into the step's
// target databank.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/wizard_view.h"

namespace Wizard {

constexpr const char* kTitle = "TALV Pickstep v100";
constexpr const char* kAppName = "Pickstep";

// The exit status of a run once the wizard has closed, the same for every
// front end: finished by Next on the last page, cancelled (Exit, the close
// box, a signal), or a choice that could not be written, however it closed.
constexpr int kExitFinished = 0;
constexpr int kExitCancelled = 3;
constexpr int kExitWriteFailed = 4;
int ExitStatus();

// The path the store reads for a script named as on the command line, when
// that file exists (a name found in the working directory as its full
// path); nothing otherwise.
std::optional<std::string> ExistingScript(std::string_view named);

// The script the command line names, when that file exists (a name found in
// the working directory as its full path); otherwise Default.txt in the
// program's directory.
std::string ChooseScript();

// The window's load event: logs, interface files, databank access, STATUS
// registry, registration, caption, then the first page.
void Load(WizardView& view);
// Moves delta pages (+1 Next, -1 Back, 0 at start-up). May set delta to 1.
void Prog(WizardView& view, int16_t& delta);

// Handlers of the window's events. Each returns normally; when the wizard
// closes, the view's Close() has been called.
void NextClicked(WizardView& view);
void BackClicked(WizardView& view);
void ExitClicked(WizardView& view);
void OptionClicked(WizardView& view, int index);
void DefaultsClicked(WizardView& view);
// The window is going away by other means (its close box): unregisters.
void Unloading();

}  // namespace Wizard
