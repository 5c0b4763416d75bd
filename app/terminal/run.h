// pickstep's terminal front end: the step engine behind a page drawn with
// ncurses, for a person on a terminal without a display (over ssh, on a
// server's console). It shows what the window shows and takes the window's
// keys; the registry's warning is a message box on the page. Failures go to
// standard error as the window's do; when that is the same terminal they are
// held until the page is gone.
#pragma once

namespace terminal {

// Runs the wizard until it closes; returns the program's exit status
// (Wizard::ExitStatus).
int RunWizard();

}  // namespace terminal
