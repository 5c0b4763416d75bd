/*
 * Reads TALV_FLUSH_WRITES once, ignoring letter case, and keeps the answer in the shared state;
 * SetFlushEveryWrite may set it first or replace it.
 */
#include "platform/flush_setting.h"

#include <cctype>
#include <optional>
#include <string>

#include "platform/environment.h"
#include "platform/state.h"

namespace platform {

bool FlushEveryWrite() {
  std::optional<bool>& flush = state().flushWrites;
  if (!flush) {
    std::string value = Environment("TALV_FLUSH_WRITES");
    for (char& c : value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // "Yes" counts as true; "on" or any other value means no flushing.
    flush = value == "1" || value == "yes" || value == "true";
  }
  return *flush;
}

void SetFlushEveryWrite(bool flush) {
  state().flushWrites = flush;
}

}  // namespace platform
