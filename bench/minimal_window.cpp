// The least Qt window of this build: a fixed-size window with one label,
// shown, painted once, ended. The wizard's start is measured against it.
#include <QApplication>
#include <QLabel>
#include <QWidget>

#include "bench/first_paint.h"

int main(int argc, char** argv) {
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  (void)argc;
  QWidget window;
  window.setWindowTitle("Minimal");
  window.setFixedSize(348, 348);
  QLabel label("A window", &window);
  QuitAfterFirstPaint quit;
  app.installEventFilter(&quit);
  window.show();
  return app.exec();
}
