// grab_window saves what an X window shows as a PNG: the end-to-end test's
// screenshots of each wizard page, taken from the X server the wizard runs
// in, without needing an image tool from outside the project.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: grab_window WINDOW_ID OUTPUT.png\n");
    return 2;
  }
  const WId window = static_cast<WId>(std::strtoull(argv[1], nullptr, 0));
  const char* output = argv[2];
  int qtArgc = 1;
  QGuiApplication app(qtArgc, argv);
  QScreen* screen = QGuiApplication::primaryScreen();
  const QPixmap shot = screen ? screen->grabWindow(window) : QPixmap();
  if (shot.isNull() || !shot.save(QString::fromLocal8Bit(output), "PNG")) {
    std::fprintf(stderr, "grab_window: cannot grab window %s into %s\n", argv[1], output);
    return 1;
  }
  return 0;
}
