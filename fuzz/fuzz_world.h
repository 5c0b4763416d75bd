// The world a fuzz target runs in: a fresh folder in memory-backed storage
// (/dev/shm when there is one) holding the drive root, the program's
// directory, the temporary directory and the working directory, so the
// system's file operations stay fast and never touch a real file. Each
// execution starts from clean module state; the folder is removed at exit.
// The working directory moves into the world too, so give the fuzzer its
// corpus folders by absolute path (scripts/fuzz.sh does).
// Also the few reference rules the targets check the system against.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "databank/text.h"

namespace fuzz {

// Sets the world up on first use and returns its host folder.
const std::string& World();
// Module state back to that of a freshly started program, except that the
// set-up of databank and interface access is kept (it reads and writes only
// the world's own C:\FileLoc, the same in every execution); removes the logs.
void ResetModules();
// Sets the store's switches from the low bits of flags: 1 CachingOff,
// 2 DatabankLogOn, 4 WriteCachingOff.
void SetStoreSwitches(uint8_t flags);
// Host path of a file in the program's directory (where bare names live).
std::string ProgramFile(const std::string& name);
void WriteHost(const std::string& hostPath, std::string_view bytes);
std::string ReadHost(const std::string& hostPath);
void RemoveHost(const std::string& hostPath);

// The lines of a file as the readers see them: a line ends at CR LF, CR or
// LF; the last line may lack its end.
std::vector<std::string_view> SplitLines(std::string_view bytes);

struct Entry {
  std::string key;    // trimmed, in capitals
  std::string value;  // trimmed
};

// What the readers must answer for a file's bytes, worked out once per
// content: its lines and the value of the first line of each key.
class Model {
 public:
  explicit Model(std::string bytes);
  Model(const Model&) = delete;  // lines_ views into bytes_
  Model& operator=(const Model&) = delete;

  const std::string& bytes() const { return bytes_; }
  const std::vector<std::string_view>& lines() const { return lines_; }
  // The value the readers give for key: its first line's value, or empty.
  std::string Value(std::string_view key) const;
  // Each key whose first line has a value, in file order; a key whose first
  // line has an empty value counts as absent, and so does the empty key.
  const std::vector<Entry>& Entries() const { return entries_; }

 private:
  std::string bytes_;
  std::vector<std::string_view> lines_;
  std::unordered_map<std::string, std::string> first_;
  std::vector<Entry> entries_;
};

// bytes behind a filler line (no "=") that ends near a boundary where the
// readers may fetch their next block (a size of platform/block_sizes.h, or
// a sum of two, chosen by shift), so the lines that follow straddle it;
// shift also moves the boundary within the first 32 bytes of bytes, or
// splits a CR LF over it.
std::string AcrossReadBlocks(std::string_view bytes, uint8_t shift);

// Stops the run with a finding when a check fails.
void Check(bool ok, const char* what, std::string_view detail = {});

}  // namespace fuzz
