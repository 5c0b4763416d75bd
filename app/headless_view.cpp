/*
 * Prints the page as text: the phase, the text, then each visible option with its letter, "(*)"
 * marking the selected one.
 */
#include "app/headless_view.h"

void HeadlessView::Print(std::ostream& out) const {
  out << phase << '\n' << text << '\n';
  for (int k = 0; k < kOptionCount; ++k) {
    if (!options[k].visible) continue;
    out << (selected == k ? "  (*) " : "  ( ) ") << static_cast<char>('A' + k) << "  "
        << options[k].caption << '\n';
  }
}
