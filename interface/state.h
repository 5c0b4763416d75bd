// Module state of the interface-file module, in one place so tests can reset it.
#pragma once

#include <random>
#include <string>

#include "log/kept_log.h"

namespace File {

struct State {
  std::string InterfaceTempDir;
  bool InterfaceInitRunning = false;
  std::string LastInterfaceName;
  std::string LastInterfacePath;
  bool InterfaceLogOn = false;
  bool InterfaceLogFailing = false;  // the last line could not be written
  Log::KeptLogs logs;                // the logs WriteLog writes, open between lines
  std::mt19937 random{0};
};

State& state();
void ResetState();

}  // namespace File
