// Module state of the STATUS registry, in one place so tests can reset it.
#pragma once

#include <functional>
#include <string>

namespace STATUS {

struct State {
  std::string StatusPath;
  bool StatusLogOn = false;
  bool StatusLogFailing = false;  // the last line could not be written
  // Where the registry meets its surroundings (hooks.h); empty: the defaults.
  std::function<void(const std::string& title, const std::string& text)> warningHandler;
  std::function<void()> yieldHandler;
};

State& state();
void ResetState();

}  // namespace STATUS
