/*
 * Sends every STATUS read and write to the databank named by state().StatusPath, which
 * EnsureLocated fills on first use through StatusInit. It also writes the STATUS log only while
 * StatusLogOn is set, and hands StatusLogFailing to the log writer together with each line.
 */
#include "status/module.h"

#include "databank/query.h"
#include "databank/set.h"
#include "interface/log.h"
#include "log/append.h"
#include "platform/failure.h"
#include "status/location.h"
#include "status/state.h"

namespace STATUS {

void Log(std::string_view message) {
  if (!state().StatusLogOn) return;
  File::WriteOwnLog("STATUS.log", message, state().StatusLogFailing);
}

void ResetStatusLog(bool rotate) {
  Log::Reset("STATUS.log", rotate, state().StatusLogOn);
}

void EnsureLocated() {
  if (state().StatusPath.empty()) StatusInit();
}

const char* FlagText(bool flag) {
  return flag ? "True" : "False";
}

std::string QueryStatus(std::string_view key) {
  return Data::Query(state().StatusPath, key);
}

void SetStatus(std::string_view key, std::string_view value) {
  // Set pads a value that it writes in place; that padding stays in the file.
  std::string written(value);
  std::string path = state().StatusPath;
  Data::Set(path, key, written);
}

void RefuseUnreadableName(std::string_view what, std::string_view name) {
  // A name holding none of these characters returns silently, and an empty name passes too.
  if (name.find_first_of("=\r\n") == std::string_view::npos) return;
  platform::Refuse(std::string("take the ") + std::string(what), name,
                   "it holds \"=\", CR or LF, which the STATUS databank could not read back");
}

}  // namespace STATUS
