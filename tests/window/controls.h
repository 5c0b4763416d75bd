// Finding the window's controls by the names they carry, for the tests that
// drive the real window.
#pragma once

#include <QRadioButton>
#include <QString>
#include <QWidget>

template <class T = QWidget>
T* FindControl(const QWidget* window, const QString& name) {
  T* control = window->findChild<T*>(name);
  if (!control) qFatal("no control %s", qPrintable(name));
  return control;
}

inline QRadioButton* FindOption(const QWidget* window, int k) {
  return FindControl<QRadioButton>(window, QStringLiteral("xOption%1").arg(k));
}
