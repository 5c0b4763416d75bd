// The databank log, Database_IO.log in the program's directory: one line per
// store operation while DatabankLogOn is set. The writer does not look at
// the flag: each operation tests it before it composes a line.
#pragma once

#include <string_view>

namespace Data {

// Appends a line; a failure is a warning (log/append.h).
void WriteDatabankLog(std::string_view message);
// The line most operations write: "Database " + databank + text, or with
// " serial " and the file number the operation read or wrote under between
// the two.
void LogDatabank(std::string_view databank, std::string_view text);
void LogDatabank(std::string_view databank, int fileNumber, std::string_view text);
void ResetDatabankLog(bool rotate);

}  // namespace Data
