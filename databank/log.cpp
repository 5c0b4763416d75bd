/*
 * Appends lines to Database_IO.log in the program's directory, each through Log::Guarded with the
 * shared DatabankLogFailing flag; both LogDatabank forms build the "Database " line that
 * WriteDatabankLog appends, and the reset passes the DatabankLogOn flag.
 */
#include "databank/log.h"

#include "databank/state.h"
#include "log/append.h"
#include "log/log_line.h"
#include "platform/environment.h"

namespace Data {

void WriteDatabankLog(std::string_view message) {
  const std::string log = platform::ProgramDirectory() + "\\Database_IO.log";
  Log::Guarded(state().DatabankLogFailing, [&] { Log::AppendLine(log, Log::LogLine(message)); });
}

void LogDatabank(std::string_view databank, std::string_view text) {
  std::string line = "Database ";
  line += databank;
  line += text;
  WriteDatabankLog(line);
}

void LogDatabank(std::string_view databank, int fileNumber, std::string_view text) {
  // For databank "A", file 3 and text " x", the line is "Database A serial 3 x".
  std::string serial = " serial " + std::to_string(fileNumber);
  serial += text;
  LogDatabank(databank, serial);
}

void ResetDatabankLog(bool rotate) {
  Log::Reset("Database_IO.log", rotate, state().DatabankLogOn);
}

}  // namespace Data
