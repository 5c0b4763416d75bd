// The page as the step engine sets it, drawn on the terminal: the headless
// page model with a face. The engine's ShowAndPaint draws it at start-up;
// the terminal's loop draws it again after every input.
#pragma once

#include <algorithm>
#include <climits>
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

  // A new page starts at its top.
  void PageShown() override { scroll_ = {}; }

  // Lays the page out for the terminal's present size and draws it.
  void Paint() {
    pieces_ = LayOutPage(*this, screen_.width(), screen_.height(), scroll_);
    screen_.Draw(pieces_);
  }

  // Scrolls the text and options by lines (up when negative); the layout
  // keeps them within the page.
  void ScrollBy(int lines) { scroll_.first += lines; }
  // A page of them up (-1) or down (+1), keeping one line in view.
  void ScrollPage(int direction) { ScrollBy(direction * std::max(1, scroll_.rows - 1)); }
  void ScrollTo(int line) { scroll_.first = line; }
  // The next drawing brings the chosen option into view.
  void ShowChosen() { scroll_.showChosen = true; }

  // What a click at row and column of the page last drawn presses.
  Target TargetAt(int row, int column) const { return terminal::TargetAt(pieces_, row, column); }

 private:
  Screen& screen_;
  std::vector<Piece> pieces_;
  Scroll scroll_;
};

}  // namespace terminal
