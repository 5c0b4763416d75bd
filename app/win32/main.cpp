// pickstep.exe: the wizard on Windows, in a window of the system's own
// controls. Its command line is pickstep's on Linux: its own options first
// (--answers FILE, --save-answers FILE, --help), then the wizard script. It
// is a windowed program: what it says goes to standard error when whoever
// started it gave it one (a console's redirection, a test), and into a
// message box when not, so a user who started it from the Start menu sees
// why it did not open.
#include <objbase.h>
#include <windows.h>
// After windows.h, which it builds on.
#include <commctrl.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "app/answers.h"
#include "app/launch_options.h"
#include "app/win32/wide.h"
#include "app/win32/window.h"
#include "app/wizard.h"
#include "pickstep/program.h"
#include "pickstep/registry.h"
#include "pickstep/text.h"

namespace {

bool HasStandardError() {
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  return error != nullptr && error != INVALID_HANDLE_VALUE;
}

// text is UTF-8, ends in a line feed.
void Say(const std::string& text, UINT icon) {
  if (HasStandardError()) {
    std::fputs(text.c_str(), icon == MB_ICONINFORMATION ? stdout : stderr);
    std::fflush(nullptr);
    return;
  }
  MessageBoxW(nullptr, win32::WideOfUtf8(text).c_str(), L"TALV Pickstep", MB_OK | icon);
}

void Complain(const std::string& text) {
  Say("pickstep: " + text + "\n", MB_ICONERROR);
}

constexpr const char* kUsage =
    "usage: pickstep [--answers FILE] [--save-answers FILE] [--] [SCRIPT]\n"
    "       pickstep --help\n";

constexpr const char* kHelp =
    "\nPages through a wizard script (Default.txt in the program's directory when\n"
    "SCRIPT names no file) and writes each choice into its databank.\n\n"
    "  --answers FILE  preselect the choices of FILE, one STEP=LETTER a line\n"
    "  --save-answers FILE\n"
    "                  when the wizard closes, write the choices made to FILE in the\n"
    "                  form --answers reads, to repeat them elsewhere\n";

// The answers of FILE, checked against the script before anything is shown;
// false (with the reason said) for a file that cannot be taken.
bool PreselectAnswersOf(const std::string& answersFile) {
  try {
    Wizard::PreselectAnswers(
        Wizard::ReadAnswers(pickstep::Utf8ToAnsi(answersFile), Wizard::ChooseScript()));
    return true;
  } catch (const std::exception& e) {
    Complain(pickstep::AnsiToUtf8(e.what()));
    return false;
  }
}

// The wizard in its window, until it closes; its exit status.
int RunWizard(win32::Window& window) {
  // The registry's warning about an oversized STATUS databank is a modal box
  // over the window, and its waits for another program keep the window alive.
  pickstep::SetWarningHandler([&window](const std::string& title, const std::string& text) {
    MessageBoxW(window.handle(), win32::WideOfAnsi(text).c_str(), win32::WideOfAnsi(title).c_str(),
                MB_OK | MB_ICONWARNING);
  });
  pickstep::SetEventYieldHandler([&window] { window.PumpPending(); });
  Wizard::Load(window);
  // Closed during the start (the registry's waits let the close box
  // through) before the registration: record the end again.
  if (window.IsUnloaded())
    Wizard::Unloading();
  else
    window.RunMessageLoop();
  pickstep::SetEventYieldHandler(nullptr);
  pickstep::SetWarningHandler(nullptr);
  return Wizard::ExitStatus();
}

int RunWindow() {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);  // for the screen readers' names
  const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  int status = 1;
  {
    win32::Window window(GetModuleHandleW(nullptr));
    if (window.IsMade())
      status = RunWizard(window);
    else
      Complain("the window cannot be opened (error " + std::to_string(GetLastError()) + ")");
  }
  CoUninitialize();
  return status;
}

// The options read, or the exit status when the program ends here.
int Start(const LaunchOptions& options) {
  if (options.terminal) {
    Complain(
        "--terminal: on Windows the wizard has its window only; talvdb wizard SCRIPT "
        "runs it in a console without one");
    return 1;
  }
  pickstep::SetCommandLine(options.script);
  try {
    pickstep::CheckHost();
  } catch (const std::exception& e) {
    Complain(pickstep::AnsiToUtf8(e.what()));
    return 1;
  }
  if (!options.answersFile.empty() && !PreselectAnswersOf(options.answersFile)) return 1;
  Wizard::SaveAnswersOnClose(pickstep::Utf8ToAnsi(options.saveAnswersFile));
  return RunWindow();
}

}  // namespace

int main(int argc, char** argv) {
  pickstep::StartProgram(argc, argv);
  LaunchOptions options;
  try {
    options = ParseLaunchOptions(win32::ProgramArguments());
  } catch (const std::invalid_argument& e) {
    Complain(std::string(e.what()) + "\n" + kUsage);
    return 2;
  }
  if (options.help) {
    Say(std::string(kUsage) + kHelp, MB_ICONINFORMATION);
    return 0;
  }
  return Start(options);
}
