// The window closes as Exit closes it when the program is asked to end: on
// SIGINT, SIGTERM or SIGHUP (a logout, a service manager's stop, Ctrl+C in
// the terminal it was started from), and when the connection to the display
// breaks. The wizard then records in the registry that it no longer runs,
// so that the family's programs may start it again, and the program ends
// with the status of a cancelled wizard.
//
// A signal handler only writes a byte into a pipe; the event loop reads it
// and closes the window on its own thread. The handler resets itself, so a
// second signal ends a program that is stuck elsewhere as the signal does.
// Qt ends the program with exit() when the display's connection breaks; the
// wizard unregisters in an exit handler then.
#pragma once

#include <QObject>

class QSocketNotifier;
class Window;

class CloseOnSignals : public QObject {
 public:
  explicit CloseOnSignals(Window& window);
  ~CloseOnSignals() override;
  CloseOnSignals(const CloseOnSignals&) = delete;
  CloseOnSignals& operator=(const CloseOnSignals&) = delete;

 private:
  Window& window_;
  QSocketNotifier* notifier_ = nullptr;
};
