#include "databank/query.h"

#include <cstring>

#include "databank/lock.h"
#include "databank/paths.h"
#include "databank/set.h"
#include "databank/state.h"
#include "databank/text.h"
#include "log/writers.h"
#include "platform/failure.h"
#include "platform/files.h"

namespace Data {
namespace {

using text::TrimView;

// The first slot whose databank, signature and key match, or null.
const ValueSlot* Lookup(const Ring<ValueSlot>& ring, std::string_view path,
                        const FileSignature& signature, std::string_view key) {
  for (const ValueSlot& slot : ring.slots) {
    if (slot.signature == signature && TrimView(slot.databank) == path && TrimView(slot.key) == key)
      return &slot;
  }
  return nullptr;
}

struct ScanResult {
  bool found = false;
  std::string value;
  int fileNumber = 0;
};

// Reads the file up to the first line whose key matches.
ScanResult Scan(const std::string& path, std::string_view key) {
  ScanResult result;
  std::string wanted = text::Upper(key);
  platform::LineReader reader(path);
  result.fileNumber = reader.number();
  std::string_view line;
  while (reader.Next(line)) {
    const void* eq = std::memchr(line.data(), '=', line.size());
    if (!eq) continue;
    size_t at = static_cast<size_t>(static_cast<const char*>(eq) - line.data());
    std::string_view lineKey = TrimView(line.substr(0, at));
    if (lineKey.size() != wanted.size()) continue;
    if (!text::EqualsIgnoringCase(lineKey, wanted)) continue;
    result.found = true;
    result.value = text::Trim(line.substr(at + 1));
    break;
  }
  return result;
}

// Drops a key that was found with an empty value, unless another writer has
// given it a value since the scan: the decision is taken again under the lock.
// Returns whether it removed the key.
bool RemoveEmptyEntry(std::string_view databank, std::string_view key, const std::string& path) {
  DatabankLock lock(path);
  if (!lock.exists()) return false;
  ScanResult again = Scan(path, TrimView(key));
  if (!again.found || !again.value.empty()) return false;
  RemoveEntry(databank, key);
  return true;
}

}  // namespace

std::string Query(std::string_view databank, std::string_view key) {
  platform::OperationScope operation("Query");
  if (databank.empty() || key.empty()) return "";
  State& s = state();
  std::string path = ResolveDatabankPath(databank);
  platform::FileInfo info = path.empty() ? platform::FileInfo{} : platform::Stat(path);
  std::string_view name = TrimView(databank);
  std::string_view trimmedKey = TrimView(key);
  if (!info.IsFile()) {
    if (s.DatabankLogOn) {
      WriteDatabankLog("Database " + std::string(name) + " serial  Query [" +
                       std::string(trimmedKey) + "] ==>> DATABANK NOT FOUND!!");
    }
    return "";
  }
  FileSignature signature = SignatureOf(info);
  std::string_view trimmedPath = TrimView(path);
  // The write cache is asked first: it holds what this process wrote last.
  struct Source {
    const Ring<ValueSlot>& ring;
    bool consulted;
    const char* name;
  };
  for (const Source& source : {Source{s.caches.write, !s.CachingOff && !s.WriteCachingOff, "write"},
                               Source{s.caches.read, !s.CachingOff, "read"}}) {
    if (!source.consulted) continue;
    if (const ValueSlot* slot = Lookup(source.ring, trimmedPath, signature, trimmedKey)) {
      std::string value = text::Trim(slot->value);
      if (s.DatabankLogOn) {
        WriteDatabankLog("Database " + std::string(name) + " Query [" + std::string(trimmedKey) +
                         "] ==>> DeCached from " + source.name + " cache [" + value + "]");
      }
      return value;
    }
  }
  if (info.length == 0) return "";
  ScanResult scan = Scan(path, trimmedKey);
  const bool removed = scan.found && scan.value.empty() && RemoveEmptyEntry(databank, key, path);
  // The answer is kept only for the file it was read from: another program
  // may have changed or removed the file during the scan, and the value read
  // must not be trusted under the signature of its new content. Our own
  // removal is the one change whose outcome (no value) is known.
  platform::FileInfo after = s.CachingOff ? platform::FileInfo{} : platform::Stat(path);
  if (after.IsFile() && (removed || SignatureOf(after) == signature)) {
    // Taken before the slot is touched: a failure must not leave a half-filled slot.
    std::string resolved = text::Trim(ResolveDatabankPath(databank));
    FileSignature now = SignatureOf(after);
    ValueSlot& slot = s.caches.read.Advance();
    slot.databank = std::move(resolved);
    slot.signature = now;
    slot.key = std::string(trimmedKey);
    slot.value = scan.value;
  }
  if (s.DatabankLogOn) {
    WriteDatabankLog("Database " + std::string(name) + " serial " +
                     std::to_string(scan.fileNumber) + " Query [" + std::string(trimmedKey) +
                     "] ==>> [" + scan.value + "]");
  }
  return scan.value;
}

int32_t CountSeries(std::string_view databank, std::string_view prefix) {
  platform::OperationScope operation("CountSeries");
  State& s = state();
  auto existingSignature = [&](FileSignature& signature) {
    platform::FileInfo info = platform::Stat(ResolveDatabankPath(databank));
    if (!info.IsFile()) return false;
    signature = SignatureOf(info);
    return true;
  };
  FileSignature signature;
  const bool existed = !s.CachingOff && existingSignature(signature);
  if (existed) {
    for (const SeriesCountSlot& slot : s.caches.seriesCount.slots) {
      if (slot.databank == databank && slot.signature == signature && slot.prefix == prefix)
        return slot.count;
    }
  }
  int32_t n = 0;
  std::string key(prefix);
  const size_t prefixLength = key.size();
  std::string value;
  do {
    if (n == INT32_MAX) platform::Fail("count series", databank, "the series has no end");
    ++n;
    key.resize(prefixLength);
    key += std::to_string(n);
    value = Query(databank, key);
  } while (!TrimView(value).empty());
  // A count is kept only for the file it was made on, as in Query.
  FileSignature after;
  if (existed && existingSignature(after) && after == signature) {
    SeriesCountSlot& slot = s.caches.seriesCount.Advance();
    slot.databank = std::string(databank);
    slot.signature = signature;
    slot.prefix = std::string(prefix);
    slot.count = n;
  }
  return n;
}

}  // namespace Data
