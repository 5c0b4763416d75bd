#include "app/window/close_on_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "app/window/window.h"
#include "app/wizard.h"

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previous_actions[std::size(kSignals)];
int wake_pipe[2] = {-1, -1};
// The window while it is shown, for the exit handler; null otherwise.
Window* shown_window = nullptr;

void WakeOnSignal(int) {
  const char byte = 1;
  // Nothing to do when the pipe is full: a wake-up is pending already.
  [[maybe_unused]] ssize_t written = write(wake_pipe[1], &byte, 1);
}

// Qt leaves through exit() when the display is gone: the window cannot be
// closed any more, but the registry must hear that the wizard has ended.
void UnloadAtExit() {
  if (!shown_window || shown_window->IsUnloaded()) return;
  Wizard::Unloading();
  std::fflush(nullptr);
  _exit(Wizard::ExitStatus());
}

void CatchSignals() {
  struct sigaction action {};
  action.sa_handler = WakeOnSignal;
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < std::size(kSignals); ++i)
    sigaction(kSignals[i], &action, &previous_actions[i]);
}

}  // namespace

CloseOnSignals::CloseOnSignals(Window& window) : window_(window) {
  if (wake_pipe[0] < 0 && pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  notifier_ = new QSocketNotifier(wake_pipe[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] {
    char bytes[16];
    while (read(wake_pipe[0], bytes, sizeof bytes) > 0) {
    }
    if (!window_.IsUnloaded()) window_.close();  // closeEvent unregisters
  });
  CatchSignals();
  static const bool registered = std::atexit(UnloadAtExit) == 0;
  (void)registered;
  shown_window = &window_;
}

CloseOnSignals::~CloseOnSignals() {
  shown_window = nullptr;
  for (size_t i = 0; i < std::size(kSignals); ++i)
    sigaction(kSignals[i], &previous_actions[i], nullptr);
}
