#include "platform/warnings.h"

#include "platform/state.h"

namespace platform {

void Warn(std::string_view text) {
  state().warnings.emplace_back(text);
}

std::vector<std::string> TakeWarnings() {
  std::vector<std::string> taken;
  taken.swap(state().warnings);
  return taken;
}

}  // namespace platform
