// A databank's life state, kept in its reserved keys: "INTERNAL FLAG" holds
// EXISTS! or DELETED!, "TDS" the time-date stamp of its creation, and a
// databank whose "Unreal delete" is YES is only marked as deleted, never
// removed. Two small utilities of the store live here as well: the first free
// numbered file name in a folder, and the number after a text's letters.
// Create and delete decide and write under the databank's lock (lock.h), and
// a missing databank is created in one step that no other writer can split.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Data {

// Creates a missing databank with its flag and stamp; for an existing one,
// supplies a missing stamp and sets the flag back to EXISTS!.
void CreateDatabank(std::string_view databank);
// Deletes the databank file, or only flags it DELETED! when it asks for that.
void DeleteDatabank(std::string_view databank);
// The first of directory\1, directory\2, ... under which no file exists. A
// backslash is added to the caller's directory text when it lacks one.
std::string FreeNumberedName(std::string& directory);
// The number that follows the leading characters of code 65 or above
// ("Text12" gives 12), rounded halves to even; 0 when there is none. Fails
// when it does not fit in 32 bits.
int32_t NumberAfterLetters(std::string_view text);

}  // namespace Data
