#include "app/wizard.h"

#include <optional>
#include <string>

#include "app/answers.h"
#include "app/declarations.h"
#include "app/guard.h"
#include "pickstep/databank.h"
#include "pickstep/entries.h"
#include "pickstep/failure.h"
#include "pickstep/logs.h"
#include "pickstep/program.h"
#include "pickstep/registry.h"
#include "pickstep/store.h"
#include "pickstep/text.h"

namespace Wizard {
namespace {

constexpr const char* kFinnish = "Finnish";
constexpr const char* kNext = "Next >>";

std::string Letter(int index) {
  return std::string(1, static_cast<char>('A' + index));
}

std::string StepDigits() {
  return std::to_string(Declarations::state().CurrentStep);
}

// The program ends: unregister, let the window go and run no further code.
[[noreturn]] void Unload(WizardView& view) {
  Unloading();
  view.Close();
  throw WizardClosed{};
}

// Next on the last page finishes the wizard; Back there closes it too, but
// the user did not ask to finish.
[[noreturn]] void CloseFromLastPage(WizardView& view, int16_t delta) {
  Declarations::state().Finished = delta > 0;
  Unload(view);
}

// What the page says of a choice that was not written: the step and the
// host's reason (the whole failure, path and all, is on standard error).
std::string NotSavedText(const std::string& failure) {
  const size_t path = failure.rfind("]: ");
  const std::string reason = path == std::string::npos ? failure : failure.substr(path + 3);
  return "Not saved (step " + StepDigits() + "): " + reason;
}

// Writes the option's effect; the page shows a failure at once, and a later
// write of the same step that succeeds takes it away.
void OptionChoice(WizardView& view, int index) {
  auto& d = Declarations::state();
  NoteChoice(d.CurrentStep, index);
  std::string effect;
  // Without its effect the choice writes nothing: an empty value would remove
  // the target's present value.
  if (!Guarded("read option effect", [&] {
        effect = pickstep::Query(d.ScriptPath, "Effect" + Letter(index) + StepDigits());
      }))
    return;
  std::string failure;
  if (Guarded(
          "write option effect", [&] { pickstep::Set(d.TargetFile, d.TargetProperty, effect); },
          &failure)) {
    if (d.FailedStep != d.CurrentStep) return;
    d.FailedStep = -1;
    view.ShowFailure("");
    return;
  }
  d.WriteFailed = true;
  d.FailedStep = d.CurrentStep;
  view.ShowFailure(NotSavedText(failure));
}

void SelectOption(WizardView& view, int index) {
  view.SetOptionSelected(index);
  OptionChoice(view, index);
}

void SetDefaults(WizardView& view) {
  std::string tag = pickstep::Trim(view.DefaultsTag());
  if (tag.empty()) return;
  int index = static_cast<unsigned char>(tag[0]) - 65;
  if (index < 0 || index >= kOptionCount) return;
  SelectOption(view, index);
}

// The heading ("Step n/m:"), the caption of Next and the step's text.
void ShowHeadingAndText(WizardView& view, const std::string& n) {
  auto& d = Declarations::state();
  int32_t m = 0;
  bool haveCount =
      Guarded("count steps", [&] { m = pickstep::CountSeries(d.ScriptPath, "Text") - 1; });
  Guarded("set next caption",
          [&] { view.SetNextCaption(haveCount && d.CurrentStep >= m ? kFinnish : kNext); });
  if (haveCount) view.SetPhase("Step " + n + "/" + std::to_string(m) + ":");
  Guarded("read step text", [&] { view.SetText(pickstep::Query(d.ScriptPath, "Text" + n)); });
}

// Whether the step's target file exists where the store will write it: a
// bare name lives in the program's directory, not in the working directory.
// The host is asked directly here, so its failures are named for the step.
bool TargetFileExists(const std::string& target) {
  pickstep::OperationScope operation("Prog");
  return !target.empty() && pickstep::FileExists(pickstep::ResolveDatabankPath(target));
}

// The step's target file and property; a target that does not exist is
// looked up in the location databank.
void FindTarget(const std::string& n) {
  auto& d = Declarations::state();
  Guarded("read target file", [&] { d.TargetFile = pickstep::Query(d.ScriptPath, "File" + n); });
  bool exists = true;
  Guarded("find target file", [&] { exists = TargetFileExists(d.TargetFile); });
  if (!exists)
    Guarded("look up target file",
            [&] { d.TargetFile = pickstep::Query("C:\\FileLoc", d.TargetFile); });
  Guarded("read target property",
          [&] { d.TargetProperty = pickstep::Query(d.ScriptPath, "Property" + n); });
}

void ShowOptionsAndDefault(WizardView& view, const std::string& n) {
  auto& d = Declarations::state();
  for (int j = 0; j < kOptionCount; ++j) {
    Guarded("show option", [&] {
      std::string caption = pickstep::Query(d.ScriptPath, "Option" + Letter(j) + n);
      view.SetOptionVisible(j, !caption.empty());
      view.SetOptionCaption(j, caption);
    });
  }
  Guarded("read default", [&] {
    std::string defaultLetter = pickstep::Query(d.ScriptPath, "Default" + n);
    view.SetDefaultsVisible(!defaultLetter.empty());
    view.SetDefaultsTag(defaultLetter);
  });
}

// Selects the options whose effect the target property holds; where it holds
// nothing, the default option is chosen.
void SelectPresentValue(WizardView& view, const std::string& n) {
  auto& d = Declarations::state();
  bool empty = true;
  Guarded("read present value",
          [&] { empty = pickstep::Query(d.TargetFile, d.TargetProperty).empty(); });
  if (empty) {
    Guarded("set defaults", [&] { SetDefaults(view); });
    return;
  }
  for (int j = 0; j < kOptionCount; ++j) {
    bool matches = true;
    Guarded("compare option", [&] {
      std::string effect = pickstep::Query(d.ScriptPath, "Effect" + Letter(j) + n);
      std::string present = pickstep::Query(d.TargetFile, d.TargetProperty);
      matches = pickstep::Upper(pickstep::Trim(effect)) == pickstep::Upper(pickstep::Trim(present));
    });
    if (matches) Guarded("select option", [&] { SelectOption(view, j); });
  }
}

void ShowStep(WizardView& view) {
  const std::string n = StepDigits();
  ShowHeadingAndText(view, n);
  FindTarget(n);
  ShowOptionsAndDefault(view, n);
  SelectPresentValue(view, n);
}

void ShowIntroduction(WizardView& view, const std::string& intro) {
  view.SetPhase("Introduction:");
  view.SetText(intro);
  view.SetBackEnabled(false);
  view.SetNextCaption("Begin");
  view.SetDefaultsVisible(false);
  for (int k = 0; k < kOptionCount; ++k) view.SetOptionVisible(k, false);
  ++Declarations::state().CurrentStep;
}

// An answer given in advance is chosen the first time its step is shown,
// after the present value or the default has been selected.
void ChooseAnswer(WizardView& view) {
  std::optional<int> answer = TakeAnswer(Declarations::state().CurrentStep);
  if (answer) Guarded("choose answer", [&] { SelectOption(view, *answer); });
}

// The state of a run, fresh for each Load (talvdb runs several in a batch).
void StartRun() {
  auto& d = Declarations::state();
  const std::string named = pickstep::CommandLine();
  d.ScriptPath = ChooseScript();
  // The example stands in for a mistyped name: said once, as the start
  // goes on as it always has.
  if (!pickstep::Trim(named).empty() && !ExistingScript(named))
    ReportWarning("choose wizard script", "the script " + named + " was not found; the example " +
                                              d.ScriptPath + " is shown instead");
  d.CurrentStep = -1;
  d.Finished = d.WriteFailed = false;
  d.FailedStep = -1;
  d.Chosen.clear();
}

// Runs a handler, ending quietly when the wizard closes inside it.
template <class Handler>
void Handle(Handler&& handler) {
  try {
    handler();
  } catch (const WizardClosed&) {
  }
}

}  // namespace

int ExitStatus() {
  const auto& d = Declarations::state();
  if (d.WriteFailed) return kExitWriteFailed;
  return d.Finished ? kExitFinished : kExitCancelled;
}

std::optional<std::string> ExistingScript(std::string_view named) {
  bool exists = false;
  Guarded("find wizard script", [&] {
    pickstep::OperationScope operation("Load");
    exists = pickstep::FileExists(named);
  });
  if (!exists) return std::nullopt;
  // A script found relative to the working directory is named by its full
  // path: the store would otherwise look for the name in the program's folder.
  if (named.find(':') == std::string::npos) return pickstep::FullPath(named);
  return std::string(named);
}

std::string ChooseScript() {
  return ExistingScript(pickstep::CommandLine())
      .value_or(pickstep::ProgramDirectory() + "\\Default.txt");
}

void Prog(WizardView& view, int16_t& delta) {
  auto& d = Declarations::state();
  bool introduction = false;
  if (d.CurrentStep > 0) {
    for (int k = 0; k < kOptionCount; ++k)
      if (view.IsOptionSelected(k)) OptionChoice(view, k);
  } else if (d.CurrentStep == -1) {
    introduction = true;
  }
  for (;;) {
    if (!introduction) {
      view.SetBackEnabled(true);
      d.CurrentStep += delta;
      if (d.CurrentStep != -1) {
        if (view.NextCaption() == kFinnish) CloseFromLastPage(view, delta);
        ShowStep(view);
        ChooseAnswer(view);
        view.PageShown();
        return;
      }
    }
    introduction = false;
    std::string intro;
    bool read =
        Guarded("read introduction", [&] { intro = pickstep::Query(d.ScriptPath, "Intro"); });
    if (!read || !intro.empty()) {
      ShowIntroduction(view, intro);
      view.PageShown();
      return;
    }
    delta = 1;
  }
}

void Load(WizardView& view) {
  Handle([&] {
    Guarded("reset databank log", [] { pickstep::ResetDatabankLog(); });
    Guarded("reset interface log", [] { pickstep::ResetInterfaceLog(); });
    Guarded("reset STATUS log", [] { pickstep::ResetStatusLog(); });
    Guarded("set up interface files", [] { pickstep::InitInterfaceAccess(); });
    Guarded("set up databank access", [] { pickstep::InitDatabankAccess(); });
    Guarded("set up STATUS registry", [] { pickstep::StatusInit(); });
    Guarded("register application", [] { pickstep::RegisterApplication(kAppName); });
    Guarded("record ID", [] { pickstep::SetAppInfo(kAppName, "ID", kTitle); });
    Guarded("record author", [] { pickstep::SetAppInfo(kAppName, "Author", "Quellbrook"); });
    view.SetCaption(kTitle);
    if (!view.IsMinimised()) view.ShowAndPaint();
    StartRun();
    int16_t delta = 0;
    Prog(view, delta);
  });
}

void NextClicked(WizardView& view) {
  Handle([&] {
    int16_t delta = 1;
    Prog(view, delta);
  });
}

void BackClicked(WizardView& view) {
  Handle([&] {
    if (Declarations::state().CurrentStep == 1) Declarations::state().CurrentStep = 0;
    int16_t delta = -1;
    Prog(view, delta);
  });
}

void ExitClicked(WizardView& view) {
  Handle([&] { Unload(view); });
}

void OptionClicked(WizardView& view, int index) {
  Handle([&] { OptionChoice(view, index); });
}

void DefaultsClicked(WizardView& view) {
  Handle([&] { SetDefaults(view); });
}

void Unloading() {
  Guarded("unregister application", [] { pickstep::UnregisterApplication(kAppName); });
  if (!Guarded("save answers", [] { SaveChosenAnswers(); }))
    Declarations::state().WriteFailed = true;
}

}  // namespace Wizard
