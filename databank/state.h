// The module state of the databank store, in one place so that tests can
// reset it. Everything the store remembers between calls lives here.
#pragma once

#include <string>
#include <vector>

#include "databank/caches.h"
#include "databank/key_index.h"

namespace Data {

class DatabankLock;

struct State {
  std::string TempDir;
  std::string RunPath;
  bool DataInitRunning = false;
  std::string LastResolvedName;
  std::string LastResolvedPath;
  bool DatabankLogOn = false;
  bool DatabankLogFailing = false;  // the last line could not be written
  bool CachingOff = false;
  bool WriteCachingOff = false;
  Caches caches;
  KeyIndexes keyIndexes;  // where the keys of a few unchanged files stand
  // The outermost databank locks this process holds, for nested locks to
  // share (lock.h).
  std::vector<DatabankLock*> heldLocks;
};

State& state();
// Back to the state of a freshly started program.
void ResetState();

}  // namespace Data
