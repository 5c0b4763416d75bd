// Writing one value. Set takes the cheapest way that fits: it skips a value
// already recorded, appends a new key, overwrites the old value inside its own
// line when the new one fits into its room (a shorter value is padded with
// spaces to keep the room, so a later value up to that length is again written
// in place), and otherwise rebuilds the file. An empty value removes the key.
// Among this system's processes the scan that decides the write and the
// write itself happen under the databank's lock (lock.h), and a rebuild
// replaces the file in one step, so readers always find a whole databank.
#pragma once

#include <string>
#include <string_view>

namespace Data {

// value is padded with spaces in the caller's text when written in place.
// A key holding "=", CR or LF, or a value holding CR or LF, is refused
// (RefuseUnreadable).
void Set(std::string_view databank, std::string_view key, std::string& value);
// Set for a write decided while the databank was missing, and so without
// its lock: writes only by creating the databank, and returns false, having
// written nothing, when another writer has created it first; the caller then
// decides again under the lock.
bool SetIntoMissing(std::string_view databank, std::string_view key, std::string& value);
// Refuses (ArgumentRefused), naming the databank's path, a key holding "=",
// CR or LF and a value holding CR or LF: a line is the unit of the file and
// its key ends at its first "=", so such a text would read back as another
// key, or as extra lines that plant other keys.
void RefuseUnreadable(std::string_view path, std::string_view key, std::string_view value);
// Removes every line of the key (by a rebuild through the swap file).
void RemoveEntry(std::string_view databank, std::string_view key);
// RemoveEntry followed by the line key=value (value untrimmed), written in
// the same rewrite, so that no failure or kill between the two leaves the key
// without its line. Logs as RemoveEntry does. Returns the file number under
// which the line was written, 0 when nothing was written.
int ReplaceEntry(std::string_view databank, std::string_view key, std::string_view value);
// Set(databank, key, value) and then RemoveEntry(databank, removed), written
// in one rewrite, so that no failure or kill leaves the one without the
// other. Logs the lines of the two calls, letter for letter.
void SetThenRemove(std::string_view databank, std::string_view key, std::string& value,
                   std::string_view removed);

}  // namespace Data
