// The writers of the three logs. Each line is appended by its own open, write
// and close, so a log can be read, copied or deleted while programs run, and a
// written line is on disk. The writers do not look at the on-flags: each
// module tests its own flag before it composes a line.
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
}  // namespace Log

namespace Data {
// Appends a line to Database_IO.log in the program's directory.
void WriteDatabankLog(std::string_view message);
void ResetDatabankLog(bool rotate);
}  // namespace Data

namespace File {
// Appends a line to the named log; a name without ":" goes to the program's
// directory and a name without "." gets ".log". The caller's name holds the
// complete path afterwards.
void WriteLog(std::string& name, std::string_view message);
// WriteLog for a line that records an operation: a failure is a warning.
void WriteOwnLog(std::string_view name, std::string_view message, bool& failing);
// Appends a finished line to the file that ResolveInterfacePath gives for
// name, and leaves that path in name.
void AppendLine(std::string& name, std::string_view line);
void ResetInterfaceLog(bool rotate);
}  // namespace File

namespace STATUS {
void ResetStatusLog(bool rotate);
}  // namespace STATUS
