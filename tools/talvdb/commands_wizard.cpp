// talvdb wizard: the step engine without a window, never waiting for input.
#include <optional>
#include <stdexcept>
#include <string>

#include "app/answers.h"
#include "app/declarations.h"
#include "app/guard.h"
#include "app/headless_view.h"
#include "app/wizard.h"
#include "pickstep/databank.h"
#include "pickstep/program.h"
#include "pickstep/store.h"
#include "pickstep/text.h"
#include "tools/talvdb/command.h"

namespace talvdb {
namespace {

// A script whose step count cannot be read never shows "Finnish"; a run
// stops after this many pages rather than paging for ever.
constexpr int kMaxPages = 100000;

// The registry records the program that registers as the one to start for
// the application. Here that is the wizard's own program, which is installed
// beside talvdb: a start from the registry must open the wizard, not talvdb.
class RunningAsWizard {
 public:
  RunningAsWizard() : commandLine_(pickstep::CommandLine()) { StartAs("pickstep"); }
  ~RunningAsWizard() {
    StartAs(OwnName());
    pickstep::SetCommandLine(commandLine_);
  }
  RunningAsWizard(const RunningAsWizard&) = delete;
  RunningAsWizard& operator=(const RunningAsWizard&) = delete;

 private:
  static void StartAs(std::string name) {
    char* argv[] = {name.data(), nullptr};
    pickstep::StartProgram(1, argv);
  }
  std::string commandLine_;
};

// What follows SCRIPT: choices, an answers file given with --answers (its
// choices count where the command line names none; it is checked against
// the script first), and a file for --save-answers.
struct WizardArgs {
  Wizard::Answers choices;
  std::string saveTo;
};

// "--NAME FILE" or "--NAME=FILE" at a[i]: the FILE, moving i past it; nothing
// for another word.
std::optional<std::string> FileOption(const Args& a, size_t& i, const std::string& name) {
  std::string file;
  if (a[i] == name) {
    if (i + 1 == a.size()) throw UsageError{name + " needs a FILE"};
    file = a[++i];
  } else if (a[i].rfind(name + "=", 0) == 0) {
    file = a[i].substr(name.size() + 1);
  } else {
    return std::nullopt;
  }
  if (file.empty()) throw UsageError{name + " needs a FILE"};
  return file;
}

WizardArgs ParseWizardArgs(const Args& a) {
  WizardArgs parsed;
  std::optional<std::string> answersFile;
  for (size_t i = 1; i < a.size(); ++i) {
    if (auto file = FileOption(a, i, "--answers")) {
      if (answersFile) throw UsageError{"only one --answers FILE"};
      answersFile = file;
    } else if (auto saveTo = FileOption(a, i, "--save-answers")) {
      parsed.saveTo = *saveTo;
    } else {
      try {
        Wizard::Answer choice = Wizard::ParseAnswer(a[i]);
        parsed.choices[choice.step] = choice.option;
      } catch (const std::invalid_argument& e) {
        throw UsageError{std::string(e.what()) + ": " + pickstep::AnsiToUtf8(a[i])};
      }
    }
  }
  // The command line's choice of a step stays.
  if (answersFile) parsed.choices.merge(Wizard::ReadAnswers(*answersFile, Wizard::ChooseScript()));
  return parsed;
}

// A script that exists but cannot be read (a pipe, a file the user may not
// read) would give no page and no end: every page would fail the same way.
// A missing one is the empty script, whose one page ends the run.
void RefuseUnreadable(const std::string& script) {
  if (!pickstep::FileExists(pickstep::ResolveDatabankPath(script))) return;
  try {
    pickstep::LineCount(script);
  } catch (const std::exception& e) {
    throw std::runtime_error("wizard: the script cannot be read: " + std::string(e.what()));
  }
}

// The page the view shows: heading, text and the visible options.
WizardPage PageOf(const HeadlessView& view) {
  WizardPage page{view.phase, view.text, {}};
  for (int k = 0; k < kOptionCount; ++k) {
    if (!view.options[k].visible) continue;
    page.options.push_back(
        {static_cast<char>('A' + k), view.options[k].caption, view.selected == k});
  }
  return page;
}

Result RunWizard(Args& a) {
  RunningAsWizard registered;
  SetReportLabel("talvdb");
  pickstep::SetCommandLine(pickstep::AnsiToUtf8(a[0]));
  const WizardArgs parsed = ParseWizardArgs(a);
  const Wizard::Answers& choices = parsed.choices;
  Wizard::SaveAnswersOnClose(parsed.saveTo);
  RefuseUnreadable(Wizard::ChooseScript());
  HeadlessView view;
  Wizard::Load(view);
  std::vector<WizardPage> pages;
  for (int shown = 0; !view.closed; ++shown) {
    if (shown == kMaxPages) throw std::runtime_error("wizard: the script never reaches its end");
    pages.push_back(PageOf(view));
    auto choice = choices.find(Declarations::state().CurrentStep);
    if (choice != choices.end() && view.options[choice->second].visible) {
      view.SetOptionSelected(choice->second);
      Wizard::OptionClicked(view, choice->second);
      pages.back().chose = static_cast<char>('A' + choice->second);
    }
    Wizard::NextClicked(view);
  }
  Result result = Result::Pages(std::move(pages));
  result.exitStatus = Wizard::ExitStatus();
  return result;
}

const Registrar kWizardCommands{
    {"wizard", "SCRIPT [--answers FILE] [--save-answers FILE] [STEP=LETTER]...",
     "Runs the wizard without a window: prints each page, chooses the given letters (from FILE, "
     "one STEP=LETTER a line, then the command line's) and presses Next until the wizard "
     "closes; with no choices, defaults fill empty properties and present values stay. "
     "--save-answers writes the choice of every step shown to FILE, in the form --answers "
     "reads. In a batch the pages are a list of objects (phase, text, options, chose).",
     1, SIZE_MAX, RunWizard},
};

}  // namespace
}  // namespace talvdb
