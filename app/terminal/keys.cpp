/*
 * Maps ncurses key codes to what they press on the terminal page. Arrow keys move among visible
 * options through NeighbourOption and give an empty Target when no option is left that way. Other
 * keys map to fixed targets.
 */
#include "app/terminal/keys.h"

#include <curses.h>

namespace terminal {
namespace {

constexpr int kEscape = 27;
constexpr int kDelete = 127;  // what most terminals send for Backspace
constexpr int kControlH = 8;  // and what the others send

}  // namespace

Target TargetForKey(const HeadlessView& page, int key) {
  switch (key) {
    case KEY_UP:
    case KEY_LEFT:
    case KEY_DOWN:
    case KEY_RIGHT: {
      // Up and Left move by -1, Down and Right by +1.
      const int option = NeighbourOption(page, key == KEY_UP || key == KEY_LEFT ? -1 : 1);
      return option < 0 ? Target{} : Target{Target::Kind::kOption, option};
    }
    case '\n':
    case '\r':
    case KEY_ENTER:
      return {Target::Kind::kNext};
    case KEY_BACKSPACE:
    case kDelete:
    case kControlH:
      return {Target::Kind::kBack};
    case 'd':
    case 'D':
      return {Target::Kind::kDefaults};
    case KEY_PPAGE:
      return {Target::Kind::kPageUp};
    case KEY_NPAGE:
      return {Target::Kind::kPageDown};
    case KEY_HOME:
      return {Target::Kind::kTop};
    case KEY_END:
      return {Target::Kind::kEnd};
    case kEscape:
    case 'q':
    case 'Q':
      return {Target::Kind::kExit};
    default:
      return {};
  }
}

int NeighbourOption(const HeadlessView& page, int step) {
  const int chosen = page.selected;
  const bool chosenShown = chosen >= 0 && chosen < kOptionCount && page.options[chosen].visible;
  // With A, B, C and E visible and C chosen, +1 tries 3 (hidden) and then returns 4. A hidden or
  // out-of-range choice starts Down at 0 and Up at the last option.
  int k = chosenShown ? chosen + step : step > 0 ? 0 : kOptionCount - 1;
  // There is no wrap-around: Down from the last visible option returns -1.
  for (; k >= 0 && k < kOptionCount; k += step)
    if (page.options[k].visible) return k;
  return -1;
}

}  // namespace terminal
