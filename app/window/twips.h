// The window is laid out in twips (1/1440 inch). At 15 twips per logical
// pixel the layout matches a 96 dpi screen; Qt scales logical pixels on
// high-DPI screens, so the layout keeps its proportions there.
#pragma once

#include <QRect>

constexpr int kTwipsPerPixel = 15;

constexpr int Px(int twips) {
  return twips / kTwipsPerPixel;
}

inline QRect TwipsRect(int left, int top, int width, int height) {
  return QRect(Px(left), Px(top), Px(width), Px(height));
}
