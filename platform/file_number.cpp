#include "platform/file_number.h"

#include <vector>

#include "platform/state.h"

namespace platform {

namespace {

std::vector<bool>& UsedNumbers() {
  return state().fileNumbersInUse;
}

}  // namespace

FileNumber::FileNumber() {
  auto& used = UsedNumbers();
  size_t n = 1;
  while (n < used.size() && used[n]) ++n;
  if (n == used.size()) used.push_back(false);
  used[n] = true;
  value_ = static_cast<int>(n);
}

FileNumber::~FileNumber() {
  // A number handed out before the state was reset is no longer counted.
  auto& used = UsedNumbers();
  if (static_cast<size_t>(value_) < used.size()) used[static_cast<size_t>(value_)] = false;
}

}  // namespace platform
