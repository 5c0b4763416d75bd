// The scratch world a benchmark run works in: one fresh folder holding the
// drive root, the program's directory and the temporary directory, with the
// environment pointed at it, and the databanks the rows read and write,
// generated in the run so every figure comes from the same files and disk.
// Each databank is filler lines of key=value with the asked-for key last.
#pragma once

#include <cstdint>
#include <string>

namespace bench {

constexpr uint64_t kKiB = 1024;
constexpr uint64_t kMiB = 1024 * kKiB;

// The key every scan looks for; it stands on the last line.
inline constexpr const char* kWantedKey = "Wanted";

// Makes the scratch folder, points TALV_ROOT, TALV_PROGRAM_DIR, TEMP, TMP,
// HOME and the working directory at it and resets every module's state.
void OpenWorld();
// Removes the scratch folder.
void CloseWorld();

// Host path of a file in the program's directory (where bare names live).
std::string HostPath(const std::string& name);

// A databank of about size bytes, filler lines and then kWantedKey with
// lastValue, written when first asked for in this run (so a run filtered to
// a few rows makes only their files). Returns its length as written.
uint64_t Databank(const std::string& name, uint64_t size, const std::string& lastValue);
// A databank whose only lines are prefix1=... to prefixN=..., made likewise.
void Series(const std::string& name, const std::string& prefix, int members);
// "1KiB", "64KiB", "1MiB", "16MiB".
std::string SizeName(uint64_t size);
// A count with its thousands marked: "10,000".
std::string Thousands(int64_t n);

// Deletes the databank log, so a row with the log on starts from an empty one.
void ForgetDatabankLog();

}  // namespace bench
