// pickstep: the wizard. Its own options come first (--terminal, --answers
// FILE); the rest of the command line names the wizard script. It opens the
// window where there is a display, and the terminal front end when asked for
// or when there is no display but a terminal.
#include <QApplication>
#include <QMessageBox>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/answers.h"
#include "app/launch_options.h"
#include "app/terminal/run.h"
#include "app/window/close_on_signals.h"
#include "app/window/display.h"
#include "app/window/window.h"
#include "app/wizard.h"
#include "pickstep/program.h"
#include "pickstep/registry.h"
#include "pickstep/text.h"
#include "platform/standard_error.h"

namespace {

bool DisplayPresent() {
  // An explicit Qt platform (offscreen, vnc, ...) needs no display server.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    if (!pickstep::Environment(name).empty()) return true;
  return false;
}

int RunWindow(char** argv) {
  // Qt sees only the program's name: the command line is the script's path,
  // and Qt would otherwise take words of it such as "-style" as its options.
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  QGuiApplication::setDesktopFileName("pickstep");  // matches the menu entry on Wayland
  Window window;
  // The registry's warning about an oversized STATUS databank is a modal box
  // in the window, and its waits for another program keep the window alive.
  pickstep::SetWarningHandler([&window](const std::string& title, const std::string& text) {
    QMessageBox::warning(&window, QString::fromStdString(pickstep::AnsiToUtf8(title)),
                         QString::fromStdString(pickstep::AnsiToUtf8(text)), QMessageBox::Ok);
  });
  pickstep::SetEventYieldHandler([] { QCoreApplication::processEvents(); });
  CloseOnSignals closeOnSignals(window);
  Wizard::Load(window);
  // A signal during the start (the STATUS registry's waits let it through)
  // closed the window before the registration: record the end again.
  if (window.IsUnloaded())
    Wizard::Unloading();
  else
    app.exec();
  return Wizard::ExitStatus();
}

constexpr const char* kHelp =
    "\nPages through a wizard script (Default.txt in the program's directory when\n"
    "SCRIPT names no file) and writes each choice into its databank.\n\n"
    "  --terminal      show the wizard in this terminal, even with a display\n"
    "  --answers FILE  preselect the choices of FILE, one STEP=LETTER a line\n"
    "  --save-answers FILE\n"
    "                  when the wizard closes, write the choices made to FILE in the\n"
    "                  form --answers reads, to repeat them elsewhere\n";

// The answers of FILE, checked against the script before anything is shown;
// false (with the reason on standard error) for a file that cannot be taken.
bool PreselectAnswersOf(const std::string& answersFile) {
  try {
    Wizard::PreselectAnswers(
        Wizard::ReadAnswers(pickstep::Utf8ToAnsi(answersFile), Wizard::ChooseScript()));
    return true;
  } catch (const std::exception& e) {
    std::cerr << "pickstep: " << pickstep::AnsiToUtf8(e.what()) << '\n';
    return false;
  }
}

// Says why no front end can show the wizard, and what can.
int NoFrontEnd(bool terminalAsked, const std::string& noDisplay) {
  std::cerr << "pickstep: "
            << (terminalAsked ? std::string("--terminal needs") : noDisplay + ", and there is not")
            << " a terminal on standard input and output; run pickstep --terminal in a "
               "terminal, or talvdb wizard SCRIPT, which needs neither\n";
  return 1;
}

int RunTerminal() {
  try {
    return terminal::RunWizard();
  } catch (const std::exception& e) {
    std::cerr << "pickstep: " << pickstep::AnsiToUtf8(e.what()) << '\n';
    return 1;
  }
}

int RunFrontEnd(const LaunchOptions& options, char** argv) {
  // Qt aborts when it cannot reach the display: it is asked first, over a
  // connection that stays open while the wizard runs.
  std::optional<DisplayCheck> display;
  std::string noDisplay;
  if (!options.terminal) {
    if (DisplayPresent()) display.emplace();
    noDisplay = display ? display->unreachable() : "there is no display";
  }
  const bool onTerminal = platform::StandardStreamsOnTerminal();
  switch (ChooseFrontEnd(options.terminal, noDisplay.empty(), onTerminal)) {
    case FrontEnd::kWindow:
      return RunWindow(argv);
    case FrontEnd::kTerminal:
      if (!options.terminal && DisplayPresent())
        std::cerr << "pickstep: " << noDisplay << "; the wizard is shown in the terminal\n";
      return RunTerminal();
    case FrontEnd::kNone:
      break;
  }
  return NoFrontEnd(options.terminal, noDisplay);
}

}  // namespace

int main(int argc, char** argv) {
  pickstep::StartProgram(argc, argv);
  LaunchOptions options;
  try {
    options = ParseLaunchOptions(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::invalid_argument& e) {
    std::cerr << "pickstep: " << e.what() << '\n' << kPickstepUsage;
    return 2;
  }
  if (options.help) {
    std::cout << kPickstepUsage << kHelp;
    return 0;
  }
  pickstep::SetCommandLine(options.script);
  try {
    // The drive root and the program's folder lie in the home folder: a
    // user without one hears so once, before any window opens.
    pickstep::CheckHost();
  } catch (const std::exception& e) {
    std::cerr << "pickstep: " << pickstep::AnsiToUtf8(e.what()) << '\n';
    return 1;
  }
  if (!options.answersFile.empty() && !PreselectAnswersOf(options.answersFile)) return 1;
  Wizard::SaveAnswersOnClose(pickstep::Utf8ToAnsi(options.saveAnswersFile));
  return RunFrontEnd(options, argv);
}
