// The terminal as the wizard uses it, through ncurses: one session from
// construction to destruction (the terminal is given back as it was found,
// also when the wizard ends by an exception), pages drawn from laid-out
// pieces, and input read as keys, clicks, resizes and interrupts. Colours
// are used where the terminal has them and NO_COLOR is not set; without them
// bold, dim and reverse text carry the same marks.
#pragma once

#include <string>
#include <vector>

#include "app/terminal/page_layout.h"

struct screen;  // ncurses's SCREEN

namespace terminal {

struct MessageBox;

struct Input {
  enum class Kind { kKey, kClick, kWheel, kResize, kInterrupt };
  Kind kind = Kind::kKey;
  int key = 0;              // an ncurses key code, for kKey; -1 up or +1 down for kWheel
  int row = 0, column = 0;  // for kClick
};

class Screen {
 public:
  Screen();
  ~Screen();
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  int width() const;
  int height() const;
  // Replaces what the screen shows by the pieces.
  void Draw(const std::vector<Piece>& pieces);
  // Waits for the next input. A SIGINT, SIGTERM or SIGHUP arrives as
  // kInterrupt; a second one ends the program as the signal does.
  Input Read();
  // A message over the page with an OK button; returns once it is
  // dismissed (Enter, Space, Escape, q or a click on OK). The page is drawn
  // again by the caller's next Draw.
  void ShowMessage(const std::string& title, const std::string& text);

 private:
  // Draws a message box; false when the screen is too small for one.
  bool DrawMessage(const std::string& title, const std::string& text, MessageBox& shown);
  ::screen* session_ = nullptr;
  bool colours_ = false;
};

}  // namespace terminal
