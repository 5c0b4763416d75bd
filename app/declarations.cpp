/*
 * Holds the one program-wide State; ResetState replaces it with a default-constructed one.
 */
#include "app/declarations.h"

namespace Declarations {
namespace {
State the_state;
}

State& state() {
  return the_state;
}

void ResetState() {
  the_state = State{};
}

}  // namespace Declarations
