/*
 * Keeps warnings in the shared state until taken: at most kMaxKeptWarnings, plus a count of the
 * oldest ones dropped.
 */
#include "platform/warnings.h"

#include <iterator>
#include <string>

#include "platform/state.h"

namespace platform {

void Warn(std::string_view text) {
  State& s = state();
  // At the limit the oldest warning goes, so the newest are kept.
  if (s.warnings.size() >= kMaxKeptWarnings) {
    s.warnings.erase(s.warnings.begin());
    ++s.warningsDropped;
  }
  s.warnings.emplace_back(text);
}

std::vector<std::string> TakeWarnings() {
  State& s = state();
  std::vector<std::string> taken;
  if (s.warningsDropped > 0)
    taken.push_back(std::to_string(s.warningsDropped) + " earlier warnings were not kept");
  taken.insert(taken.end(), std::make_move_iterator(s.warnings.begin()),
               std::make_move_iterator(s.warnings.end()));
  // The moved-from strings are cleared and the count is reset, so the next take starts empty.
  s.warnings.clear();
  s.warningsDropped = 0;
  return taken;
}

}  // namespace platform
