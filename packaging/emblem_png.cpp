// emblem_png renders the wizard's emblem, the picture its window paints, as
// the PNG icons of the desktop entry in a hicolor theme tree, so that the
// menu shows the same drawing as the window. It runs at build time.
#include <QDir>
#include <QImage>
#include <QPainter>
#include <cstdio>

#include "app/window/emblem.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(
        stderr,
        "usage: emblem_png OUTPUT_DIR\n  writes OUTPUT_DIR/hicolor/NxN/apps/pickstep.png\n");
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    PaintEmblem(painter, QRectF(0, 0, size, size));
    painter.end();
    const QString folder = QStringLiteral("hicolor/%1x%1/apps").arg(size);
    const QString path = out.filePath(folder + QStringLiteral("/pickstep.png"));
    if (!out.mkpath(folder) || !image.save(path, "PNG")) {
      std::fprintf(stderr, "emblem_png: cannot write %s\n", qPrintable(path));
      return 1;
    }
  }
  return 0;
}
