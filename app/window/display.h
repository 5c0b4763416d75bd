// Whether the window's display can be reached, asked before Qt is started:
// Qt aborts the program when its platform cannot connect, which leaves the
// user a core dump instead of the terminal front end or a word on what to do.
#pragma once

#include <string>

struct xcb_connection_t;

class DisplayCheck {
 public:
  // Looks at the display that the environment names; an explicit Qt
  // platform (offscreen, vnc, ...) needs none.
  DisplayCheck();
  // The connection made to look stays open until here: an X server whose
  // last client leaves resets itself and refuses connections meanwhile, so
  // closing it at once could fail the connection Qt makes next (Xvfb with
  // no other client does so).
  ~DisplayCheck();
  DisplayCheck(const DisplayCheck&) = delete;
  DisplayCheck& operator=(const DisplayCheck&) = delete;

  // Why the display cannot be reached; empty when it can.
  const std::string& unreachable() const { return unreachable_; }

 private:
  xcb_connection_t* x11_ = nullptr;
  std::string unreachable_;
};
