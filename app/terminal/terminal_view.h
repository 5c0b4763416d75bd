// The page as the step engine sets it, drawn on the terminal: the headless
// page model with a face. The engine's ShowAndPaint draws it at start-up;
// the terminal's loop draws it again after every input.
#pragma once

#include <vector>

#include "app/headless_view.h"
#include "app/terminal/page_layout.h"
#include "app/terminal/screen.h"

namespace terminal {

class TerminalView : public HeadlessView {
 public:
  explicit TerminalView(Screen& screen) : screen_(screen) {}

  void ShowAndPaint() override {
    shown = true;
    Paint();
  }

  // Lays the page out for the terminal's present size and draws it.
  void Paint() {
    pieces_ = LayOutPage(*this, screen_.width(), screen_.height());
    screen_.Draw(pieces_);
  }

  // What a click at row and column of the page last drawn presses.
  Target TargetAt(int row, int column) const { return terminal::TargetAt(pieces_, row, column); }

 private:
  Screen& screen_;
  std::vector<Piece> pieces_;
};

}  // namespace terminal
