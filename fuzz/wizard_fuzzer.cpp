// Fuzzes the step engine on arbitrary wizard scripts: the headless window is
// loaded on the script and driven by up to 16 clicks (Next, Back, an option,
// Set defaults, Exit). The engine must survive any script, keep its page
// within the five options, and every failure it swallows must be reported
// with its operation and reason. Input: the clicks, then the script's bytes.
// Scripts name the files they write, so drive letters and ".." are taken out
// of them: the targets stay inside the fuzzer's own folder.
#include <fuzzer/FuzzedDataProvider.h>

#include <cctype>
#include <cstdint>
#include <iostream>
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

// "Operation: host action [path]: reason", the path left out by failures
// that concern no file.
bool NamesOperationAndReason(std::string_view message) {
  size_t colon = message.find(": ");
  if (colon == std::string_view::npos || colon == 0 || message[0] < 'A' || message[0] > 'Z')
    return false;
  for (char c : message.substr(0, colon))
    if (!std::isalpha(static_cast<unsigned char>(c))) return false;
  std::string_view rest = message.substr(colon + 2);
  size_t open = rest.find(" [");
  size_t reason = open == std::string_view::npos ? rest.find(": ") : rest.rfind("]: ");
  return reason != std::string_view::npos && reason > 0 &&
         reason + (open == std::string_view::npos ? 2 : 3) < rest.size();
}

// "pickstep: action: " and a failure that names its operation and reason.
void CheckReports(const std::string& reports) {
  std::istringstream in(reports);
  for (std::string report; std::getline(in, report);) {
    std::string_view line = report;
    size_t colon = line.find(": ", 10);
    fuzz::Check(line.starts_with("pickstep: ") && colon != std::string_view::npos &&
                    NamesOperationAndReason(line.substr(colon + 2)),
                "a swallowed failure without its operation, path or reason", reports);
  }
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
      Wizard::OptionClicked(view, index);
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
