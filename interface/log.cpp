/*
 * Turns a message into a log line with Log::LogLine, completes the log's name, and appends the
 * line at the path that ResolveInterfacePath gives; WriteOwnLog runs the same write under
 * Log::Guarded with the caller's failing flag.
 */
#include "interface/log.h"

#include "interface/paths.h"
#include "interface/state.h"
#include "log/append.h"
#include "log/log_line.h"
#include "platform/environment.h"

namespace File {

void WriteLog(std::string& name, std::string_view message) {
  if (name.find(':') == std::string::npos) name = platform::ProgramDirectory() + "\\" + name;
  if (name.find('.') == std::string::npos) name += ".log";
  AppendLine(name, Log::LogLine(message));
}

void WriteOwnLog(std::string_view name, std::string_view message, bool& failing) {
  // WriteLog rewrites its name argument, so the read-only name is copied into a string it may
  // change.
  std::string log(name);
  Log::Guarded(failing, [&] { WriteLog(log, message); });
}

void AppendLine(std::string& name, std::string_view line) {
  name = ResolveInterfacePath(name);
  Log::AppendLine(name, std::string(line));
}

void ResetInterfaceLog(bool rotate) {
  Log::Reset("BXQ_use.log", rotate, state().InterfaceLogOn);
}

}  // namespace File
