// What every log shares beyond its line format (log_line.h): appending one
// finished line, a failure that is a warning, and the reset at start-up. Each module
// owns its own log and its writer (Data's Database_IO.log, File's general
// WriteLog, the registry's STATUS.log) and calls these.
//
// A log line records an operation; it is not the operation. When the line
// cannot be written (a full disk, say) after the data was, the operation
// still succeeds, and the failure becomes a warning (platform/warnings.h),
// given once until that log works again.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace Log {

// Runs write; a failure of it becomes a warning, given when the log was not
// failing already, and failing tells the next call.
void Guarded(bool& failing, const std::function<void()>& write);

// Appends line and CR LF to the log file at path in one write, through the
// file kept open while its name leads to it (platform/kept_files.h), so a
// log can still be read, copied, rotated or deleted while programs run.
void AppendLine(const std::string& path, std::string_view line);

// Resets the log named logName in the program's directory: with rotate, it
// becomes its ".x" copy (one generation kept); without, it is deleted. Only
// files count: a folder of that name is left alone. Then onFlag is set; a
// failing deletion or rename leaves it off for the run.
void Reset(const std::string& logName, bool rotate, bool& onFlag);

}  // namespace Log
