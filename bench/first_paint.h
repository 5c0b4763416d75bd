// Ends a Qt program's event loop once a widget has been painted, so a
// program's start can be timed from spawn to exit. Both window programs of
// the benchmark use it, so they pay the same for stopping.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

class QuitAfterFirstPaint : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The loop ends after this event, when the window and its children
    // have been painted together.
    if (event->type() == QEvent::Paint) QCoreApplication::exit(0);
    return QObject::eventFilter(watched, event);
  }
};
