// Where the wizard's controls lie, in twips (1/1440 inch) as the page was
// designed: a client area of 5220 by 5220, the picture at the left, and the
// page's controls in a column (Frame1) from 1440 twips on. The window turns
// twips into pixels at its monitor's DPI, so the page keeps its size in
// inches on any screen (348 pixels square at 96 dpi).
#pragma once

#include <windows.h>

namespace win32 {

struct Twips {
  int left, top, width, height;
};

constexpr int kClientTwips = 5220;
constexpr int kFrameLeft = 1440;  // the column's left edge in the window

// Control identifiers; the options follow kOption0 as A to E.
enum ControlId : int {
  kPicture = 100,
  kPhase,
  kText,
  kFailure,
  kDefaults,
  kBack,
  kNext,
  kExit,
  kOption0 = 200,
};

// The picture's place in the window; the rest lie in the column.
constexpr Twips kPictureTwips{120, 120, 1125, 1125};
constexpr Twips kPhaseTwips{0, 120, 3615, 255};
constexpr Twips kTextTwips{120, 360, 3495, 1215};
// A choice not written: between Set defaults and the buttons.
constexpr Twips kFailureTwips{120, 4470, 3615, 315};
constexpr Twips kDefaultsTwips{480, 4200, 2655, 255};
constexpr Twips kBackTwips{240, 4800, 975, 375};
constexpr Twips kNextTwips{1320, 4800, 975, 375};
constexpr Twips kExitTwips{2760, 4800, 975, 375};
constexpr Twips OptionTwips(int index) {
  return Twips{360, 1560 + 480 * index, 3255, 495};
}

inline int Pixels(int twips, UINT dpi) {
  return MulDiv(twips, static_cast<int>(dpi), 1440);
}

}  // namespace win32
