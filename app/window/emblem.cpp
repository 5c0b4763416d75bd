/*
 * Draws the emblem as vector paths on a 75-unit square grid, scaled to whatever rectangle it is
 * given. PaintEmblem saves the painter and maps the grid onto the target. It draws sky, stairs,
 * flag and two sparks in that order, so each later shape lies over the earlier ones, then restores
 * the painter. EmblemIcon renders it into transparent pixmaps at seven sizes for one icon, and
 * EmblemPicture paints it over its whole rectangle.
 */
#include "app/window/emblem.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

constexpr double kGrid = 75.0;
const QColor kGold(0xFF, 0xC4, 0x3D);

// A four-pointed spark centred on (x, y).
QPainterPath Spark(double x, double y, double radius) {
  // For radius 10 the inner corners sit 2.8 units from the centre on each diagonal, which narrows
  // the four points.
  const double waist = radius * 0.28;
  QPainterPath path;
  path.moveTo(x, y - radius);
  path.lineTo(x + waist, y - waist);
  path.lineTo(x + radius, y);
  path.lineTo(x + waist, y + waist);
  path.lineTo(x, y + radius);
  path.lineTo(x - waist, y + waist);
  path.lineTo(x - radius, y);
  path.lineTo(x - waist, y - waist);
  path.closeSubpath();
  return path;
}

void PaintSky(QPainter& painter) {
  QLinearGradient sky(0, 0, 0, kGrid);
  sky.setColorAt(0, QColor(0x3D, 0x82, 0xE0));
  sky.setColorAt(1, QColor(0x1C, 0x36, 0x86));
  painter.setBrush(sky);
  painter.drawRoundedRect(QRectF(1.5, 1.5, 72, 72), 13, 13);
}

// Four steps rising to the right, each tread edged in gold.
constexpr double kLeft = 9, kBottom = 64, kTread = 13.5, kRise = 10;

void PaintStairs(QPainter& painter) {
  QPainterPath stairs;
  stairs.moveTo(kLeft, kBottom);
  for (int i = 0; i < 4; ++i) {
    // Step i's top is 64 - 10(i+1): 54 for the first step, 24 for the fourth, so four steps rise
    // 40 units over 54 units of width.
    const double top = kBottom - (i + 1) * kRise;
    stairs.lineTo(kLeft + i * kTread, top);
    stairs.lineTo(kLeft + (i + 1) * kTread, top);
  }
  stairs.lineTo(kLeft + 4 * kTread, kBottom);
  stairs.closeSubpath();
  QLinearGradient stone(0, 20, 0, kBottom);
  stone.setColorAt(0, QColor(0xFF, 0xFF, 0xFF));
  stone.setColorAt(1, QColor(0xC9, 0xDA, 0xF5));
  painter.setBrush(stone);
  painter.drawPath(stairs);
  // A gold strip 2.5 units high lies on top of each tread, drawn after the stone so it covers its
  // edge.
  painter.setBrush(kGold);
  for (int i = 0; i < 4; ++i)
    painter.drawRect(QRectF(kLeft + i * kTread, kBottom - (i + 1) * kRise, kTread, 2.5));
}

// The flag on the top step: where the wizard ends.
void PaintFlag(QPainter& painter) {
  // The pole stands at 9 + 3.5 × 13.5 = 56.25, the middle of the top tread, with its foot on that
  // tread at 24.
  const double poleX = kLeft + 3.5 * kTread;
  const double poleFoot = kBottom - 4 * kRise;
  painter.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(QPointF(poleX, poleFoot), QPointF(poleX, 7));
  // The pen goes off again because the sparks drawn after the flag are meant to be filled without
  // an outline.
  painter.setPen(Qt::NoPen);
  painter.setBrush(kGold);
  QPainterPath flag;
  flag.moveTo(poleX + 0.9, 7);
  flag.lineTo(poleX + 12, 11);
  flag.lineTo(poleX + 0.9, 15);
  flag.closeSubpath();
  painter.drawPath(flag);
}

}  // namespace

void PaintEmblem(QPainter& painter, const QRectF& target) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(target.topLeft());
  // For a 16-pixel target each grid unit becomes 16/75 ≈ 0.21 pixels; a target that is not square
  // stretches the emblem.
  painter.scale(target.width() / kGrid, target.height() / kGrid);
  painter.setPen(Qt::NoPen);
  PaintSky(painter);
  PaintStairs(painter);
  PaintFlag(painter);
  // The sparks: the wizard's bit of magic.
  painter.setBrush(kGold);
  painter.drawPath(Spark(20, 21, 10));
  painter.setBrush(Qt::white);
  painter.drawPath(Spark(34, 11, 4.5));
  painter.restore();
}

QIcon EmblemIcon() {
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    QPixmap pixmap(size, size);
    // The transparent fill keeps the corners outside the rounded sky see-through in the icon.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    PaintEmblem(painter, QRectF(0, 0, size, size));
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

EmblemPicture::EmblemPicture(QWidget* parent) : QWidget(parent) {}

void EmblemPicture::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PaintEmblem(painter, QRectF(rect()));
}
