// What every STATUS operation shares: the STATUS log, written only while it is
// on, and locating the STATUS databank on first use, which runs the whole of
// StatusInit (size check included) as the family's programs expect.
#pragma once

#include <string>
#include <string_view>

namespace STATUS {

// Appends a line to STATUS.log in the program's directory while StatusLogOn;
// a failure is a warning.
void Log(std::string_view message);
// Resets STATUS.log at start-up (log/append.h).
void ResetStatusLog(bool rotate);
// Runs StatusInit when StatusPath is still empty.
void EnsureLocated();
// "True" or "False", as flags appear in log lines.
const char* FlagText(bool flag);
// Reads a key of the STATUS databank.
std::string QueryStatus(std::string_view key);
// Refuses (ArgumentRefused) an application or information name holding "=",
// CR or LF at once: a key made of it would read back as another key.
void RefuseUnreadableName(std::string_view what, std::string_view name);
// Writes a key of the STATUS databank; the caller's value is left as it is.
void SetStatus(std::string_view key, std::string_view value);

}  // namespace STATUS
