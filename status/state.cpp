/*
 * Holds the module's single State; ResetState replaces it with defaults.
 */
#include "status/state.h"

namespace STATUS {
namespace {
State the_state;
}

State& state() {
  return the_state;
}

void ResetState() {
  the_state = State{};
}

}  // namespace STATUS
