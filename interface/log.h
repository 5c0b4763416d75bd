// The general log writer of module File, through which the interface-file
// operations (BXQ_use.log) and the registry (STATUS.log) log.
#pragma once

#include <string>
#include <string_view>

namespace File {

// Appends a line to the named log; a name without ":" goes to the program's
// directory and a name without "." gets ".log". The caller's name holds the
// complete path afterwards. A failure is the caller's failure.
void WriteLog(std::string& name, std::string_view message);
// WriteLog for a line that records an operation: a failure is a warning,
// given once until that log works again (failing tells which).
void WriteOwnLog(std::string_view name, std::string_view message, bool& failing);
// Appends a finished line to the file that ResolveInterfacePath gives for
// name, and leaves that path in name.
void AppendLine(std::string& name, std::string_view line);
void ResetInterfaceLog(bool rotate);

}  // namespace File
