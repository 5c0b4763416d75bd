// Module state of the STATUS registry, in one place so tests can reset it.
#pragma once

#include <string>

namespace STATUS {

struct State {
  std::string StatusPath;
  bool StatusLogOn = false;
  bool StatusLogFailing = false;  // the last line could not be written
};

State& state();
void ResetState();

}  // namespace STATUS
