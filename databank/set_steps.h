// The steps of a Set, for SetThenRemove (set_then_remove.cpp), which takes
// Set's decision for one key on the locked file and carries it out inside the
// rewrite of a removal: its scan for the key, the lines a rebuild drops, its
// write cache and its log lines must be exactly Set's own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_info.h"

namespace Data {

class DatabankLock;

// The methods as the log line names them.
inline constexpr const char* kRemoving = "Removing. ";
inline constexpr const char* kAppending = "Appending. ";
inline constexpr const char* kOverwriting = "Overwriting existant. ";
inline constexpr const char* kInscribing = "Inscribing. ";
inline constexpr const char* kStandard = "Doesn't fit in or is empty (using standard method). ";
inline constexpr const char* kAlreadyRecorded = " Value already recorded. Aborting write.";

// What one call did, for its closing log lines.
struct Outcome {
  std::string methods;
  int newFileNumber = 0;      // of a rewrite: the new file's ("serial" in the log)
  int presentFileNumber = 0;  // and the one the present content was read under
  size_t inscribed = 0;
  int appendedFileNumber = 0;     // the one under which a following line went
  bool databankAppeared = false;  // a write only into a missing databank found one
};

struct MatchedLine {
  bool found = false;
  uint64_t valueOffset = 0;   // offset of the first byte after the line's first "="
  size_t room = 0;            // bytes after the first "="
  std::string stored;         // the room's bytes as the scan read them
  std::string storedValue;    // trimmed
  bool lastLineEnded = true;  // when nothing matched: whether the last line has its end
};

// The first line of the key in the databank at path, read through the
// lock's own open of the file when it has one.
MatchedLine ScanFor(const std::string& path, std::string_view key, const DatabankLock& lock);
// Whether the line is the key's: it has "=" and its key part, trimmed, is
// key trimmed, in any letter case (as ScanFor compares).
bool IsLineOfKey(std::string_view line, std::string_view key);
// Whether a rebuild for key keeps the line.
bool KeptByRebuild(std::string_view line, std::string_view key);
// How many bytes of value differ from stored, position by position.
size_t DifferingBytes(std::string_view value, std::string_view stored);

// Whether the write cache says that the unchanged file holds the value; logs
// so when it does.
bool AnsweredByWriteCache(const std::string& path, std::string_view key, std::string_view value);
// The closing step on the caches: forgets what they hold of the key and
// stores the value under the signature of written (or of the file now).
// lookedAtNs: the clock read (platform::LookTime) before the writer locked
// the file, so before any look whose signature is kept.
void StoreWriteCache(std::string_view databank, const std::string& path, std::string_view key,
                     std::string_view value, const std::optional<platform::FileInfo>& written,
                     int64_t lookedAtNs);

// Set's four closing log lines, and RemoveEntry's line.
void LogSetLines(std::string_view databank, std::string_view key, std::string_view value,
                 const Outcome& out);
void LogRemoveEntry(std::string_view databank, std::string_view key);

}  // namespace Data
