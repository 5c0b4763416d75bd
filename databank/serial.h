// Serial lists: numbered runs of keys (Item1, Item2, ...) in one databank,
// and the search for the key whose value holds a text. The series ends before
// the first member without a value, so every operation here keeps it
// unbroken: a removed member takes the last member's value and the last one
// goes. The scans read the whole file, one line at a time, and use no cache.
// The writers hold the databank's lock (lock.h) over their reads and writes,
// so two writers of this system never take the same member number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Data {

// The key, trimmed, of the last line whose value part contains text
// (trimmed, letter case ignored); empty when none.
std::string FindEntry(std::string_view databank, std::string_view text);
// The key, trimmed and as stored, of the last line whose value equals value
// and whose key contains prefix (both trimmed, letter case ignored).
std::string FindSerial(std::string_view databank, std::string_view prefix, std::string_view value);
// The number after the prefix in the key that FindSerial finds; 0 when none.
int32_t FindSerialNumber(std::string_view databank, std::string_view prefix,
                         std::string_view value);
// Writes value as the next member of the series. A blank value adds nothing.
// value is padded with spaces in the caller's text when Set writes it in place.
void AppendSerial(std::string_view databank, std::string_view prefix, std::string& value);
// Writes value as member number of the series, replacing any line of that key.
void SimpleAddSerial(std::string_view databank, std::string_view prefix, std::string_view value,
                     int32_t number);
// Removes the member that holds value (the last such member, when several
// do; keys that merely contain the prefix are no members); the last member
// takes its place. A value that no member holds changes nothing.
void RemoveSerial(std::string_view databank, std::string_view prefix, std::string_view value);
// Removes every line whose key contains prefix, copying all others unchanged.
void RemoveAllSerials(std::string_view databank, std::string_view prefix);

}  // namespace Data
