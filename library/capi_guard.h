// What every call of the C interface (capi.h) shares: its guard, which checks
// the pointers it was given and turns an exception into a code and a kept
// message, so no exception ever crosses into C; and the copy of a text that
// becomes the caller's.
#pragma once

#include <initializer_list>
#include <string>

#include "pickstep/text.h"

namespace capi {

// One pointer argument of a C call, named as the header names it.
struct Argument {
  const char* name;
  const void* pointer;
};

// Keeps message as the thread's last error; never throws.
void Remember(const std::string& message) noexcept;
void Remember(const char* message) noexcept;

// The code of the exception being handled, its message kept.
int CodeOfCurrentException() noexcept;

// Runs work and gives its outcome as a code. Every argument must be
// non-NULL: a NULL one is refused, naming function and argument, before
// anything is touched.
template <class Work>
int Guard(const char* function, Work work, std::initializer_list<Argument> required = {}) noexcept;

// A copy of text that the caller releases with pickstep_free. A C text ends
// at its first NUL, so a text holding one (a databank may) is refused rather
// than given back cut short.
char* Give(const std::string& text);

// What the last call of this thread that did not return PICKSTEP_OK met.
const char* LastError() noexcept;

// Gives both texts of a pair, or neither.
void GivePair(const pickstep::TextPair& pair, char** first, char** second);

// Refuses a NULL argument; true when all are given.
bool AllGiven(const char* function, std::initializer_list<Argument> required) noexcept;

template <class Work>
int Guard(const char* function, Work work, std::initializer_list<Argument> required) noexcept {
  if (!AllGiven(function, required)) return 2;  // PICKSTEP_BAD_ARGUMENT
  try {
    work();
    return 0;
  } catch (...) {
    return CodeOfCurrentException();
  }
}

}  // namespace capi
