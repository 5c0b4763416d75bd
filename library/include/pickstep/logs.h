// The family's three logs, in the program's directory: the databank log
// (one line per operation of the store), BXQ_use.log (the interface files)
// and STATUS.log (the registry). They are off until a program switches them
// on; a line that cannot be written is a warning (program.h), never a
// failure of the operation it records.
//
//   pickstep::SetLogging(true);
//   pickstep::WriteLog("Inventory", "stock counted");  // Inventory.log
#pragma once

#include <string_view>

#include "pickstep/export.h"

namespace pickstep {

// Switches the three logs on or off, rotating or deleting nothing.
PICKSTEP_API void SetLogging(bool on);
// The start-up resets of the family's programs, each switching its log on:
// the databank log and BXQ_use.log start afresh with the old one kept as
// ".log.x"; STATUS.log starts afresh.
PICKSTEP_API void ResetDatabankLog();
PICKSTEP_API void ResetInterfaceLog();
PICKSTEP_API void ResetStatusLog();
// Appends a stamped line to the named log: a name without ":" lies in the
// program's directory, one without "." gets ".log". A failure is thrown.
PICKSTEP_API void WriteLog(std::string_view name, std::string_view message);
// Appends a stamped line to STATUS.log.
PICKSTEP_API void WriteStatusLog(std::string_view message);

}  // namespace pickstep
