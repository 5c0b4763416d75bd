/*
 * Keeps the single module State instance behind state(); ResetState swaps in a default-constructed
 * State.
 */
#include "databank/state.h"

namespace Data {
namespace {
State the_state;
}

State& state() {
  return the_state;
}

void ResetState() {
  the_state = State{};
}

}  // namespace Data
