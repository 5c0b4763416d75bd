// The wizard's page laid out as text for a terminal of a given size: the
// caption bar, the heading, the step's text wrapped to the width and the
// visible options at the top; Set defaults, the buttons and a line of key
// hints stay at the bottom, where they keep their place from page to page.
// When the text and options are taller than their room they scroll under the
// heading, which stays, and a line above or below them says that there is
// more and which key shows it. Plain text in, pieces out: tested without a
// terminal, and drawn by Screen.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/headless_view.h"

namespace terminal {

// Smaller than this, the page is replaced by a request for a larger terminal.
constexpr int kMinWidth = 24;
constexpr int kMinHeight = 10;

enum class Style {
  kCaption,
  kHeading,
  kText,
  kOption,
  kChosenOption,
  kButton,
  kDefaultButton,  // Next, which Enter presses
  kDisabledButton,
  kHint,
  kFailure,  // a choice that was not written
};

// What a click on a piece presses.
struct Target {
  enum class Kind {
    kNone,
    kOption,
    kDefaults,
    kBack,
    kNext,
    kExit,
    // Scrolling the text and options: a page up or down, to the top or end.
    kPageUp,
    kPageDown,
    kTop,
    kEnd,
  };
  Kind kind = Kind::kNone;
  int option = -1;
  bool operator==(const Target&) const = default;
};

// Text in the system's code page, one column a character, without control
// characters.
struct Piece {
  int row = 0;
  int column = 0;
  std::string text;
  Style style = Style::kText;
  Target target;
};

// Where the scrolled part of a page (its text and options) stands.
struct Scroll {
  int first = 0;            // its first line shown; kept within the page by the layout
  bool showChosen = false;  // bring the chosen option into view at the next layout
  int rows = 0;             // set by the layout: how many of its lines are shown
};

std::vector<Piece> LayOutPage(const HeadlessView& page, int width, int height, Scroll& scroll);
// The page from its top.
std::vector<Piece> LayOutPage(const HeadlessView& page, int width, int height);

// The piece a click at row and column lands on, or none.
Target TargetAt(const std::vector<Piece>& pieces, int row, int column);

// Breaks text into lines of at most width columns at spaces; a word longer
// than a line is split. Runs of spaces between words shrink to one.
std::vector<std::string> Wrap(std::string_view text, int width);

// The text with control characters (and the code page's unassigned codes)
// shown as spaces, so that no script text can steer the terminal.
std::string Printable(std::string_view text);

}  // namespace terminal
