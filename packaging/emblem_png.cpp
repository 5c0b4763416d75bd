// emblem_png renders the wizard's emblem, the picture its window paints, as
// the PNG icons of the desktop entry in a hicolor theme tree, so that the
// menu shows the same drawing as the window; given an icon file as well, it
// writes the same drawing as a Windows icon (the one app/win32/ builds into
// pickstep.exe). It runs at build time.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QtEndian>
#include <cstdio>
#include <vector>

#include "app/window/emblem.h"

namespace {

QImage Render(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  PaintEmblem(painter, QRectF(0, 0, size, size));
  painter.end();
  return image;
}

bool WriteHicolor(const QDir& out) {
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const QString folder = QStringLiteral("hicolor/%1x%1/apps").arg(size);
    const QString path = out.filePath(folder + QStringLiteral("/pickstep.png"));
    if (!out.mkpath(folder) || !Render(size).save(path, "PNG")) {
      std::fprintf(stderr, "emblem_png: cannot write %s\n", qPrintable(path));
      return false;
    }
  }
  return true;
}

void Append16(QByteArray& bytes, int value) {
  const quint16 little = qToLittleEndian(static_cast<quint16>(value));
  bytes.append(reinterpret_cast<const char*>(&little), 2);
}

void Append32(QByteArray& bytes, qsizetype value) {
  const quint32 little = qToLittleEndian(static_cast<quint32>(value));
  bytes.append(reinterpret_cast<const char*>(&little), 4);
}

// An icon file of PNG images (Windows Vista and later read them): a header,
// one directory entry per size, then the images. 75 is the window's picture
// at 96 dpi; the other sizes serve the shell and higher DPI.
bool WriteIco(const QString& path) {
  const std::vector<int> sizes{16, 20, 24, 32, 40, 48, 64, 75, 96, 128, 150, 256};
  std::vector<QByteArray> images;
  for (int size : sizes) {
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    Render(size).save(&png, "PNG");
    images.push_back(png.data());
  }
  QByteArray ico;
  Append16(ico, 0);
  Append16(ico, 1);  // an icon, not a cursor
  Append16(ico, static_cast<int>(sizes.size()));
  qsizetype offset = 6 + 16 * static_cast<qsizetype>(sizes.size());
  for (size_t i = 0; i < sizes.size(); ++i) {
    const char side = static_cast<char>(sizes[i] == 256 ? 0 : sizes[i]);  // 0 means 256
    ico.append(side).append(side).append('\0').append('\0');
    Append16(ico, 1);   // planes
    Append16(ico, 32);  // bits per pixel
    Append32(ico, images[i].size());
    Append32(ico, offset);
    offset += images[i].size();
  }
  for (const QByteArray& image : images) ico.append(image);
  QFile file(path);
  if (file.open(QIODevice::WriteOnly) && file.write(ico) == ico.size()) return true;
  std::fprintf(stderr, "emblem_png: cannot write %s\n", qPrintable(path));
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr,
                 "usage: emblem_png OUTPUT_DIR [ICON.ico]\n"
                 "  writes OUTPUT_DIR/hicolor/NxN/apps/pickstep.png, and the Windows icon\n");
    return 2;
  }
  if (!WriteHicolor(QDir(QString::fromLocal8Bit(argv[1])))) return 1;
  if (argc == 3 && !WriteIco(QString::fromLocal8Bit(argv[2]))) return 1;
  return 0;
}
