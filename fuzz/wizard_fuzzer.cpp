// Fuzzes the step engine on arbitrary wizard scripts: the headless window is
// loaded on the script and driven by up to 16 clicks (Next, Back, an option,
// Set defaults, Exit). The engine must survive any script, keep its page
// within the five options, and every failure it swallows must be reported
// with its operation and reason. Input: the clicks, then the script's bytes.
// Scripts name the files they write, so drive letters and ".." are taken out
// of them: the targets stay inside the fuzzer's own folder.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>

#include "app/declarations.h"
#include "app/guard.h"
#include "app/headless_view.h"
#include "app/wizard.h"
#include "fuzz/fuzz_world.h"
#include "platform/environment.h"

namespace {

constexpr size_t kMaxClicks = 16;

// Keeps the script's targets inside the program's directory.
std::string Confined(std::string script) {
  for (char& c : script)
    if (c == ':') c = '_';
  for (size_t at; (at = script.find("..")) != std::string::npos;) script[at + 1] = '_';
  return script;
}

// "pickstep: action: Operation: host action [path]: reason", path optional.
void CheckReports(const std::string& reports) {
  static const std::regex line(R"(pickstep: [a-zA-Z ]+: [A-Z][A-Za-z]*: [^\[\n]+( \[.*\])?: .+)");
  std::istringstream in(reports);
  for (std::string report; std::getline(in, report);)
    fuzz::Check(std::regex_match(report, line),
                "a swallowed failure without its operation, "
                "path or reason",
                report);
}

void Click(HeadlessView& view, uint8_t click) {
  switch (click % 9) {
    case 0:
    case 1:
    case 2:
      Wizard::NextClicked(view);
      break;
    case 3:
      Wizard::BackClicked(view);
      break;
    case 4:
      Wizard::DefaultsClicked(view);
      break;
    case 5:
      Wizard::ExitClicked(view);
      break;
    default: {
      int index = click / 9 % kOptionCount;
      // What the window does on a click: select, then run the choice.
      view.SetOptionSelected(index);
      Wizard::OptionClicked(index);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  fuzz::ResetModules();
  std::vector<uint8_t> clicks =
      input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange<size_t>(0, kMaxClicks));
  fuzz::WriteHost(fuzz::ProgramFile("Sample.cfg"), "");  // the example's target
  fuzz::WriteHost(fuzz::ProgramFile("Default.txt"),
                  Confined(input.ConsumeRemainingBytesAsString()));

  std::ostringstream reports;
  std::streambuf* previous = std::cerr.rdbuf(reports.rdbuf());
  HeadlessView view;
  // The start-up before the first page (logs, interface and databank
  // access, STATUS registry, registration) reads no script; it runs in full
  // once, and later executions start where it hands over to the script.
  static bool started = false;
  if (!started) {
    Wizard::Load(view);
    started = true;
  } else {
    Declarations::state().ScriptPath = platform::ProgramDirectory() + "\\Default.txt";
    Declarations::state().CurrentStep = -1;
    int16_t delta = 0;
    try {
      Wizard::Prog(view, delta);
    } catch (const WizardClosed&) {
    }
  }
  for (uint8_t click : clicks) {
    if (view.closed) break;
    Click(view, click);
    fuzz::Check(view.selected >= 0 && view.selected < kOptionCount, "selection out of range");
  }
  std::cerr.rdbuf(previous);
  CheckReports(reports.str());
  return 0;
}
