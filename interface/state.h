// Module state of the interface-file module, in one place so tests can reset it.
#pragma once

#include <random>
#include <string>

namespace File {

struct State {
  std::string InterfaceTempDir;
  bool InterfaceInitRunning = false;
  std::string LastInterfaceName;
  std::string LastInterfacePath;
  bool InterfaceLogOn = false;
  bool InterfaceLogFailing = false;  // the last line could not be written
  std::mt19937 random{0};
};

State& state();
void ResetState();

}  // namespace File
