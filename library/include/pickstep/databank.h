// Databanks: plain key=value text files that the family's programs read and
// write at the same time. A databank is named as the programs name it: a bare
// name lies in the program's directory ("Sample.cfg"), a full Windows path
// anywhere on the drives ("D:\Shared\Sample.cfg"); see store.h for how names
// resolve. Writers of the family take the databank's lock and its swap file,
// a rewrite replaces the file in one step, and readers always find a whole
// databank. A key is compared trimmed and in capitals (text.h).
//
//   pickstep::Set("Sample.cfg", "Colour", "Blue");
//   std::string colour = pickstep::Query("Sample.cfg", "Colour");  // "Blue"
//   int32_t next = pickstep::CountSeries("Sample.cfg", "Item");    // first free ItemN
//   pickstep::RemoveEntry("Sample.cfg", "Colour");
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pickstep/export.h"
#include "pickstep/text.h"

namespace pickstep {

// The value of the first line of the key, trimmed; empty when the key or the
// databank is missing.
PICKSTEP_API std::string Query(std::string_view databank, std::string_view key);
// The first number n from 1 for which prefix followed by n has no value.
PICKSTEP_API int32_t CountSeries(std::string_view databank, std::string_view prefix);
// Writes a value, creating the databank when missing; an empty value removes
// the key. A value that fits the room of the old one is written in place,
// padded with spaces to that room. A key or value holding CR or LF is refused.
PICKSTEP_API void Set(std::string_view databank, std::string_view key, std::string_view value);
// Removes every line of the key.
PICKSTEP_API void RemoveEntry(std::string_view databank, std::string_view key);

// The number of lines, every line counted (blank ones and ones without "="
// too) but an empty last line; 0 for an empty file. A missing databank is a
// failure.
PICKSTEP_API int32_t LineCount(std::string_view databank);
// The key and value (trimmed) of line number, counted from 1; both empty when
// the line does not exist or holds no "=", and for a missing databank.
PICKSTEP_API TextPair QueryByLineNumber(std::string_view databank, int32_t number);

// Creates a missing databank with its life state: "INTERNAL FLAG=EXISTS!"
// and the time-date stamp "TDS"; for an existing one, supplies a missing
// stamp and sets the flag back to EXISTS!.
PICKSTEP_API void CreateDatabank(std::string_view databank);
// Deletes the databank file, or only flags it DELETED! when its
// "Unreal delete" key is YES.
PICKSTEP_API void DeleteDatabank(std::string_view databank);

}  // namespace pickstep
