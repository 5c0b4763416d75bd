// The wizard's emblem: a staircase climbing to a flag under a spark, painted
// as vectors so that it stays crisp at any size and device pixel ratio. It is
// the window's picture and, rendered at several sizes, its icon.
#pragma once

#include <QIcon>
#include <QRectF>
#include <QWidget>

class QPainter;

// Paints the emblem into target; the emblem is designed on a 75 x 75 grid.
void PaintEmblem(QPainter& painter, const QRectF& target);

QIcon EmblemIcon();

// Shows the emblem, painted afresh on each paint event.
class EmblemPicture : public QWidget {
 public:
  explicit EmblemPicture(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};
