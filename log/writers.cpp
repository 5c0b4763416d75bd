#include "log/writers.h"

#include "databank/state.h"
#include "interface/paths.h"
#include "interface/state.h"
#include "log/log_line.h"
#include "platform/environment.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "platform/warnings.h"
#include "status/state.h"

namespace Log {

void Guarded(bool& failing, const std::function<void()>& write) {
  try {
    write();
    failing = false;
  } catch (const platform::Failure& failure) {
    if (!failing) platform::Warn(std::string("log line not written: ") + failure.what());
    failing = true;
  }
}

}  // namespace Log

namespace {

// With rotate, the log becomes its ".x" copy (one generation kept); without,
// the log is deleted. Only files count: a folder of that name is left alone.
// A failing deletion or rename leaves the flag off for the run.
void ResetLog(const std::string& logName, bool rotate, bool& onFlag) {
  std::string log = platform::ProgramDirectory() + "\\" + logName;
  std::string copy = log + ".x";
  if (rotate) {
    if (platform::FileExists(copy)) platform::DeleteFile(copy);
    if (platform::FileExists(log)) platform::RenameFile(log, copy);
  } else if (platform::FileExists(log)) {
    platform::DeleteFile(log);
  }
  onFlag = true;
}

}  // namespace

namespace Data {

void WriteDatabankLog(std::string_view message) {
  std::string log = platform::ProgramDirectory() + "\\Database_IO.log";
  Log::Guarded(state().DatabankLogFailing, [&] {
    std::string line = Log::LogLine(message);
    line += "\r\n";
    platform::AppendToFile(log, line);
  });
}

void ResetDatabankLog(bool rotate) {
  ResetLog("Database_IO.log", rotate, state().DatabankLogOn);
}

}  // namespace Data

namespace File {

void WriteLog(std::string& name, std::string_view message) {
  if (name.find(':') == std::string::npos) name = platform::ProgramDirectory() + "\\" + name;
  if (name.find('.') == std::string::npos) name += ".log";
  std::string line = Log::LogLine(message);
  AppendLine(name, line);
}

void WriteOwnLog(std::string_view name, std::string_view message, bool& failing) {
  std::string log(name);
  Log::Guarded(failing, [&] { WriteLog(log, message); });
}

void AppendLine(std::string& name, std::string_view line) {
  name = ResolveInterfacePath(name);
  std::string text(line);
  text += "\r\n";
  platform::AppendToFile(name, text);
}

void ResetInterfaceLog(bool rotate) {
  ResetLog("BXQ_use.log", rotate, state().InterfaceLogOn);
}

}  // namespace File

namespace STATUS {

void ResetStatusLog(bool rotate) {
  ResetLog("STATUS.log", rotate, state().StatusLogOn);
}

}  // namespace STATUS
