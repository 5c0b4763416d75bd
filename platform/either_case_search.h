// A search for a letter in either case form, in wide compares where the
// processor has them: the line reader uses it to pass over whole blocks of
// lines that cannot hold a key. Elsewhere there is no such search and the
// reader looks for each form with memchr.
#pragma once

namespace platform {

// Finds in [from, to) the first byte that, with the bit 0x20 set, equals
// lower; returns to when there is none.
using EitherCaseSearch = const char* (*)(const char* from, const char* to, char lower);

// The widest search this processor has, or null when it has none.
EitherCaseSearch EitherCaseSearchOfThisProcessor();

}  // namespace platform
