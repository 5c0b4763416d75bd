/*
 * Holds the host layer's single State and picks the Env in use, falling back to the real host.
 */
#include "platform/state.h"

#include "platform/env.h"

namespace platform {
namespace {
State the_state;
}

State& state() {
  return the_state;
}

void ResetState() {
  the_state = State{};
}

Env& CurrentEnv() {
  return the_state.env ? *the_state.env : Env::Default();
}

void UseEnv(Env* env) {
  the_state.env = env;
}

}  // namespace platform
