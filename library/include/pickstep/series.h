// Serial lists: numbered runs of keys (Item1, Item2, ...) in one databank,
// and the search for the key whose value holds a text. A series ends before
// its first member without a value, so every call here keeps it unbroken: a
// removed member takes the last member's value and the last one goes. Two
// writers of the family never take the same member number.
//
//   pickstep::AppendSerial("Orders.cfg", "Item", "Apples");   // Item1=Apples
//   pickstep::AppendSerial("Orders.cfg", "Item", "Pears");    // Item2=Pears
//   pickstep::FindSerialNumber("Orders.cfg", "Item", "Pears"); // 2
//   pickstep::RemoveSerial("Orders.cfg", "Item", "Apples");   // Item1=Pears
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pickstep/export.h"

namespace pickstep {

// The key, trimmed, of the last line whose value contains text (trimmed,
// letter case ignored); empty when none.
PICKSTEP_API std::string FindEntry(std::string_view databank, std::string_view text);
// The key of the last line whose value equals value and whose key contains
// prefix (both trimmed, letter case ignored); empty when none.
PICKSTEP_API std::string FindSerial(std::string_view databank, std::string_view prefix,
                                    std::string_view value);
// The number after the prefix in the key that FindSerial finds; 0 when none.
PICKSTEP_API int32_t FindSerialNumber(std::string_view databank, std::string_view prefix,
                                      std::string_view value);
// Writes value as the next member of the series; a blank value adds nothing.
PICKSTEP_API void AppendSerial(std::string_view databank, std::string_view prefix,
                               std::string_view value);
// Writes value as member number of the series, replacing any line of that key.
PICKSTEP_API void SimpleAddSerial(std::string_view databank, std::string_view prefix,
                                  std::string_view value, int32_t number);
// Removes the member that holds value; the last member takes its place.
PICKSTEP_API void RemoveSerial(std::string_view databank, std::string_view prefix,
                               std::string_view value);
// Removes every line whose key contains prefix.
PICKSTEP_API void RemoveAllSerials(std::string_view databank, std::string_view prefix);

}  // namespace pickstep
