// The keys of the terminal page, as in the window's keyboard use: Up and
// Down (and Left and Right) choose the neighbouring visible option, Enter
// presses Next, Backspace presses Back, d presses Set defaults, Escape or q
// presses Exit, and PgUp, PgDn, Home and End scroll a page taller than the
// terminal.
#pragma once

#include "app/headless_view.h"
#include "app/terminal/page_layout.h"

namespace terminal {

// What an ncurses key code presses on the page; nothing for other keys and
// for an arrow that has no option to move to.
Target TargetForKey(const HeadlessView& page, int key);

// The visible option next to the chosen one in direction step (-1 up, +1
// down), or -1. When the chosen option is hidden on this page, Down takes
// the first visible option and Up the last.
int NeighbourOption(const HeadlessView& page, int step);

}  // namespace terminal
