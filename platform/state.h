// What the host layer remembers between calls, in one place so that tests
// can reset it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class Env;

struct State {
  // The Env in use; null means the real host.
  Env* env = nullptr;
  // Whether appends and in-place writes are flushed to the disk before they
  // count as done; read from TALV_FLUSH_WRITES on first use.
  std::optional<bool> flushWrites;
  // When each search for files that writers which have ended left behind
  // was last made, as seconds since midnight (left_overs.h).
  std::map<std::string, float> reclaimSearches;
  // Warnings not yet taken (warnings.h).
  std::vector<std::string> warnings;
  // Which groups are found to be a user's private groups (user.h), by the
  // user id in the upper half of the key and the group id in the lower.
  std::map<uint64_t, bool> privateGroups;
};

State& state();
// Back to the state of a freshly started program.
void ResetState();

}  // namespace platform
