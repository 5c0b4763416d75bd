/*
 * Keeps the module's one State and restores its defaults on request.
 */
#include "interface/state.h"

namespace File {
namespace {
State the_state;
}

State& state() {
  return the_state;
}

void ResetState() {
  // A fresh State clears the folder and the cached name, and reseeds the generator with 0.
  the_state = State{};
}

}  // namespace File
