#include "databank/set.h"

#include <algorithm>
#include <cstring>

#include "databank/caches.h"
#include "databank/paths.h"
#include "databank/rebuild.h"
#include "databank/state.h"
#include "databank/swap.h"
#include "databank/text.h"
#include "log/writers.h"
#include "platform/failure.h"
#include "platform/files.h"

namespace Data {
namespace {

using text::TrimView;

constexpr const char* kRemoving = "Removing. ";
constexpr const char* kAppending = "Appending. ";
constexpr const char* kOverwriting = "Overwriting existant. ";
constexpr const char* kInscribing = "Inscribing. ";
constexpr const char* kStandard = "Doesn't fit in or is empty (using standard method). ";
constexpr const char* kAlreadyRecorded = " Value already recorded. Aborting write.";

struct MatchedLine {
  bool found = false;
  uint64_t valueOffset = 0;  // offset of the first byte after the line's first "="
  size_t room = 0;           // bytes after the first "="
  std::string storedValue;   // trimmed
  bool lastLineEnded = true;  // whether the file's last line has a line end
};

MatchedLine ScanFor(const std::string& path, std::string_view key) {
  MatchedLine match;
  std::string_view wanted = TrimView(key);
  platform::LineReader reader(path);
  std::string_view line;
  bool any = false;
  while (reader.Next(line)) {
    any = true;
    match.lastLineEnded = reader.lineEnded();
    const void* eq = std::memchr(line.data(), '=', line.size());
    if (!eq) continue;
    size_t at = static_cast<size_t>(static_cast<const char*>(eq) - line.data());
    if (!text::EqualsIgnoringCase(TrimView(line.substr(0, at)), wanted)) continue;
    match.found = true;
    match.valueOffset = reader.lineStart() + at + 1;
    match.room = line.size() - at - 1;
    match.storedValue = text::Trim(line.substr(at + 1));
    break;
  }
  if (!any) match.lastLineEnded = true;
  return match;
}

// Writes value over the bytes of its room, touching only those that differ.
size_t Inscribe(const std::string& path, uint64_t offset, std::string_view value) {
  platform::ByteFile file(path);
  std::string stored(value.size(), '\0');
  size_t got = file.ReadAt(offset, stored.data(), stored.size());
  stored.resize(got);
  size_t inscribed = 0;
  size_t i = 0;
  while (i < value.size()) {
    if (i < stored.size() && stored[i] == value[i]) {
      ++i;
      continue;
    }
    size_t runStart = i;
    while (i < value.size() && !(i < stored.size() && stored[i] == value[i])) ++i;
    file.WriteAt(offset + runStart, value.substr(runStart, i - runStart));
    inscribed += i - runStart;
  }
  file.Close();
  return inscribed;
}

void AppendEntry(const std::string& path, std::string_view line, bool endPreviousLine) {
  std::string text;
  if (endPreviousLine) text = "\r\n";
  text.append(line);
  text += "\r\n";
  platform::AppendToFile(path, text);
}

// Lines that a rebuild for key drops: blank lines, lines starting or ending
// with "=" (no key, or an empty value) and every line of the key itself.
bool KeptByRebuild(std::string_view line, std::string_view key) {
  std::string_view trimmed = TrimView(line);
  if (trimmed.empty() || trimmed.front() == '=' || trimmed.back() == '=') return false;
  size_t eq = line.find('=');
  if (eq != std::string_view::npos && text::SameKey(line.substr(0, eq), key)) return false;
  return true;
}

void StoreWriteCache(const std::string& path, std::string_view key, std::string_view value) {
  State& s = state();
  if (s.CachingOff || s.WriteCachingOff) return;
  platform::FileInfo info = platform::Stat(path);
  if (!info.IsFile()) return;  // a removal from a databank that does not exist
  std::string_view trimmedPath = TrimView(path);
  // An in-place write keeps the length, and two writes can share a time stamp:
  // an older slot for the same key must not answer with the value before this one.
  auto sameEntry = [&](const ValueSlot& slot) {
    return TrimView(slot.databank) == trimmedPath && TrimView(slot.key) == TrimView(key);
  };
  for (ValueSlot& slot : s.caches.write.slots)
    if (sameEntry(slot)) slot = {};
  for (ValueSlot& slot : s.caches.read.slots)
    if (sameEntry(slot)) slot = {};
  ValueSlot& slot = s.caches.write.Advance();
  slot.databank = std::string(trimmedPath);
  slot.signature = SignatureOf(info);
  slot.key = std::string(key);
  slot.value = std::string(value);
}

}  // namespace

void Set(std::string_view databank, std::string_view key, std::string& value) {
  platform::OperationScope operation("Set");
  State& s = state();
  if (TrimView(databank).empty() || TrimView(key).empty()) return;
  std::string path = ResolveDatabankPath(databank);
  if (path.empty() || path.back() == '\\') return;

  std::string methods;
  int serial = 0, swapSerial = 0;
  size_t inscribed = 0;
  bool standard = false;
  bool append = false;
  bool endPreviousLine = false;
  MatchedLine match;

  if (TrimView(value).empty()) {
    methods = kRemoving;
    standard = true;
  } else {
    platform::FileInfo info = platform::Stat(path);
    if (info.IsFile() && !s.CachingOff && !s.WriteCachingOff) {
      FileSignature signature = SignatureOf(info);
      for (const ValueSlot& slot : s.caches.write.slots) {
        if (TrimView(slot.databank) == TrimView(path) && slot.signature == signature &&
            TrimView(slot.key) == TrimView(key) && TrimView(slot.value) == TrimView(value)) {
          if (s.DatabankLogOn) {
            WriteDatabankLog("Database " + std::string(TrimView(path)) + " Set [" +
                             std::string(TrimView(key)) + "] ==>> DeCached from write cache [" +
                             std::string(TrimView(slot.value)) + "] value already recorded");
          }
          return;
        }
      }
    }
    if (!info.IsFile()) {
      append = true;
    } else {
      match = ScanFor(path, key);
      if (!match.found) {
        append = true;
        endPreviousLine = !match.lastLineEnded;
      } else if (text::EqualsIgnoringCase(match.storedValue, TrimView(value))) {
        methods = kAlreadyRecorded;
      } else {
        methods += kOverwriting;
        standard = value.size() > match.room;
      }
    }
  }

  if (append) {
    methods += kAppending;
    AppendEntry(path, std::string(key) + "=" + value, endPreviousLine);
  } else if (standard) {
    methods += kStandard;
    std::string swap = AllocateSwap(databank);
    std::string lastLine;
    if (!value.empty()) lastLine = text::Trim(key) + "=" + text::Trim(value);
    if (platform::FileExists(path)) {
      RebuildNumbers numbers = RebuildDatabank(
          path, swap, [&key](std::string_view line) { return KeptByRebuild(line, key); },
          lastLine);
      serial = numbers.serial;
      swapSerial = numbers.swapSerial;
    } else if (!TrimView(value).empty()) {
      // The databank vanished since the scan: the value still creates it.
      AppendEntry(path, lastLine, false);
    }
  } else if (match.found && methods != kAlreadyRecorded) {
    methods += kInscribing;
    if (value.size() < match.room) {
      value.append(match.room - value.size(), ' ');
      methods += "String enlarged (to " + std::to_string(match.room) + " bytes). ";
    }
    inscribed = Inscribe(path, match.valueOffset, value);
  }

  StoreWriteCache(path, key, value);
  if (s.DatabankLogOn) {
    WriteDatabankLog("Database " + std::string(databank) + " serial " + std::to_string(serial) +
                     " Set [" + std::string(key) + "], [" + value + "]");
    WriteDatabankLog(" Methods: " + methods);
    WriteDatabankLog(" Swap serial " + std::to_string(swapSerial) + " Set");
    WriteDatabankLog(" Bytes inscribed " + std::to_string(inscribed));
  }
}

void RemoveEntry(std::string_view databank, std::string_view key) {
  platform::OperationScope operation("RemoveEntry");
  if (state().DatabankLogOn) {
    WriteDatabankLog("Database " + std::string(databank) + " serial 0 RemoveEntry [" +
                     std::string(key) + "]");
  }
  std::string empty;
  Set(databank, key, empty);
}

}  // namespace Data
