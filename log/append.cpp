/*
 * Log writing helpers: a failed write becomes a warning rather than a failure, each line ends in
 * CR LF, and a reset keeps or deletes the old log.
 */
#include "log/append.h"

#include "platform/environment.h"
#include "platform/failure.h"
#include "platform/file_names.h"
#include "platform/kept_files.h"
#include "platform/warnings.h"

namespace Log {

// failing carries across calls: only the first failure of a run warns, and a success clears it;
// exceptions other than platform::Failure pass through.
void Guarded(bool& failing, const std::function<void()>& write) {
  try {
    write();
    failing = false;
  } catch (const platform::Failure& failure) {
    if (!failing) platform::Warn(std::string("log line not written: ") + failure.what());
    failing = true;
  }
}

void AppendLine(const std::string& path, std::string line) {
  line += "\r\n";
  platform::AppendKept(path, line);
}

// The old .x copy is deleted first to free the rename's target; onFlag is set last, so a throw
// leaves logging as it was.
void Reset(const std::string& logName, bool rotate, bool& onFlag) {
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

}  // namespace Log
