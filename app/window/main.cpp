// pickstep: the wizard. Its whole command line names the wizard script.
#include <QApplication>

#include "app/window/window.h"
#include "app/wizard.h"
#include "platform/host.h"

int main(int argc, char** argv) {
  // Qt sees only the program's name: the command line is the script's path,
  // and Qt would otherwise take words of it such as "-style" as its options.
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  platform::SetProcessArguments(argc, argv);
  Window window;
  Wizard::Load(window);
  if (window.IsUnloaded()) return 0;
  return app.exec();
}
