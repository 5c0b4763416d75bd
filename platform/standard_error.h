// Standard error held back while a full-screen front end covers the terminal:
// whatever is written to it meanwhile (by this program, a library or a
// program it starts) lands in an anonymous file in memory instead of across
// the page, and is written out in order once the hold ends.
#pragma once

namespace platform {

// Whether standard input and standard output are both a terminal.
bool StandardStreamsOnTerminal();

class HeldStandardError {
 public:
  // Holds only when standard error is a terminal; a file or a pipe gets its
  // lines at once, as always.
  HeldStandardError();
  ~HeldStandardError();
  HeldStandardError(const HeldStandardError&) = delete;
  HeldStandardError& operator=(const HeldStandardError&) = delete;

 private:
  int saved_ = -1;  // the terminal, to be standard error again
  int held_ = -1;
};

}  // namespace platform
