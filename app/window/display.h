// Whether the window's display can be reached, asked before Qt is started:
// Qt aborts the program when its platform cannot connect, which leaves the
// user a core dump instead of the terminal front end or a word on what to do.
#pragma once

#include <string>

// Why the display that the environment names cannot be reached; empty when
// it can, and when an explicit Qt platform (offscreen, vnc, ...) needs none.
std::string UnreachableDisplay();
