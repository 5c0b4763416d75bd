// pickstep: the wizard. Its whole command line names the wizard script.
#include <QApplication>
#include <QMessageBox>

#include "app/window/window.h"
#include "app/wizard.h"
#include "platform/codepage.h"
#include "platform/host.h"
#include "status/hooks.h"

int main(int argc, char** argv) {
  // Qt sees only the program's name: the command line is the script's path,
  // and Qt would otherwise take words of it such as "-style" as its options.
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  QGuiApplication::setDesktopFileName("pickstep");  // matches the menu entry on Wayland
  platform::SetProcessArguments(argc, argv);
  Window window;
  // The registry's warning about an oversized STATUS databank is a modal box
  // in the window, and its waits for another program keep the window alive.
  STATUS::SetWarningHandler([&window](const std::string& title, const std::string& text) {
    QMessageBox::warning(&window, QString::fromStdString(platform::AnsiToUtf8(title)),
                         QString::fromStdString(platform::AnsiToUtf8(text)), QMessageBox::Ok);
  });
  STATUS::SetEventYieldHandler([] { QCoreApplication::processEvents(); });
  Wizard::Load(window);
  if (window.IsUnloaded()) return 0;
  return app.exec();
}
