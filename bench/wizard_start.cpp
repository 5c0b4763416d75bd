// The wizard as pickstep starts it, ending at its first painted page: the
// full start-up (logs, interface files, databank access, STATUS registry,
// registration, first page of the script), then one paint, then exit.
#include <QApplication>

#include "app/window/window.h"
#include "app/wizard.h"
#include "bench/first_paint.h"
#include "pickstep/program.h"

int main(int argc, char** argv) {
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  pickstep::StartProgram(argc, argv);
  Window window;
  Wizard::Load(window);
  if (window.IsUnloaded()) return 1;
  // The load showed the window before the page was read; the page's own
  // paint is the one that counts.
  QuitAfterFirstPaint quit;
  app.installEventFilter(&quit);
  window.update();
  return app.exec();
}
