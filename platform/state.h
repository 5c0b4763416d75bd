// What the host layer remembers between calls, in one place so that tests
// can reset it (ResetAllModules resets every module's state together).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/host.h"
#include "platform/kept_files.h"

namespace platform {

class Env;
class Lease;

// A block of memory kept from one read for the next: a large block
// allocated afresh for every read would cost the host's page faults each time.
struct SpareBlock {
  std::unique_ptr<char[]> data;
  size_t size = 0;
};

// The file whose age a waiter last looked at, and when it looks again
// (network_lock.h).
struct AgeLook {
  uint64_t inode = 0;
  int64_t modifiedNs = 0;
  int64_t nextLookNs = 0;
};

struct State {
  // The Env in use; null means the real host.
  Env* env = nullptr;

  // What was read from the environment (host.cpp), read again when empty.
  std::optional<HostSettings> host;
  // What the program said of itself: its arguments, its own name, and the
  // program's directory given on its command line.
  std::string commandLine;
  std::string programName;
  std::string programDirOverride;
  // argv[0] made full against the working folder when the program started:
  // the script, when an interpreter runs the program.
  std::string programArgumentHost;
  // What the program said starts it again, recorded by the registry instead
  // of its executable; empty for none.
  std::string launchCommand;

  // The last drive path converted to a host path, with the drive root it was
  // converted under: one store operation converts its databank's path often.
  std::string lastDrivePath, lastDriveRoot, lastDriveHost;

  // The file numbers in use; number 0 is never handed out.
  std::vector<bool> fileNumbersInUse = std::vector<bool>(1, true);
  // The blocks of the last line reader and of the last whole-file read.
  SpareBlock lineBlock;
  SpareBlock wholeFileBlock;

  // Whether appends and in-place writes are flushed to the disk before they
  // count as done; read from TALV_FLUSH_WRITES on first use.
  std::optional<bool> flushWrites;
  // When each search for files that writers which have ended left behind
  // was last made, as seconds since midnight (left_overs.h).
  std::map<std::string, float> reclaimSearches;
  // The files whose lock this process holds, by device and inode, with how
  // many of its locks hold each (file_lock.h).
  std::map<std::pair<uint64_t, uint64_t>, int> lockedFiles;
  // Warnings not yet taken (warnings.h).
  std::vector<std::string> warnings;
  uint64_t warningsDropped = 0;  // the oldest, beyond kMaxKeptWarnings
  // Files kept open between appends (kept_files.h).
  KeptFiles keptFiles;
  // Which groups are found to be a user's private groups (user.h), by the
  // user id in the upper half of the key and the group id in the lower.
  std::map<uint64_t, bool> privateGroups;
  // What is known of the file system on each device, by device number
  // (file_system.h).
  std::map<uint64_t, FileSystem> fileSystems;
  // Lock files and claims on network file systems that a waiter has seen,
  // by host path (network_lock.h).
  std::map<std::string, AgeLook> ageLooks;
  // The network file systems already warned about, by device number.
  std::map<uint64_t, bool> networkWarned;
  // The lock files and claims this process holds on network file systems
  // (lease.h).
  std::vector<Lease*> leases;
};

State& state();
// Back to the state of a freshly started program.
void ResetState();

}  // namespace platform
