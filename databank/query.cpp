#include "databank/query.h"

#include <cstring>

#include "databank/key_marks.h"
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
    if (slot.signature == signature && SlotTextIs(slot.databank, path) && SlotTextIs(slot.key, key))
      return &slot;
  }
  return nullptr;
}

// Whether a slot names the databank and the key; only then can the ring
// answer, once the file's signature is known.
bool Names(const Ring<ValueSlot>& ring, std::string_view path, std::string_view key) {
  for (const ValueSlot& slot : ring.slots) {
    if (SlotTextIs(slot.key, key) && SlotTextIs(slot.databank, path)) return true;
  }
  return false;
}

struct ScanResult {
  bool found = false;
  std::string value;
  int fileNumber = 0;
};

// Reads the file up to the first line whose key matches. Lines that cannot
// be the key's are passed over by the reader's block search (key_marks.h).
ScanResult Scan(platform::LineReader& reader, std::string_view key) {
  ScanResult result;
  std::string wanted = text::Upper(key);
  KeyMarks marks(key);
  result.fileNumber = reader.number();
  std::string_view line;
  while (reader.NextHolding(marks.marks(), line)) {
    const void* eq = std::memchr(line.data(), '=', line.size());
    size_t at = eq ? static_cast<size_t>(static_cast<const char*>(eq) - line.data()) : 0;
    std::string_view lineKey = eq ? TrimView(line.substr(0, at)) : std::string_view();
    if (!eq || lineKey.size() != wanted.size() || !text::EqualsIgnoringCase(lineKey, wanted)) {
      marks.Missed(reader.lineStart());
      continue;
    }
    result.found = true;
    result.value = text::Trim(line.substr(at + 1));
    break;
  }
  return result;
}

ScanResult Scan(const std::string& path, std::string_view key) {
  platform::LineReader reader(path);
  return Scan(reader, key);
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
  // Read in place until the scan, which copies it: nothing before resolves
  // another name.
  const std::string& resolved = ResolvedDatabankPath(databank);
  std::string_view name = TrimView(databank);
  std::string_view trimmedKey = TrimView(key);
  auto notFound = [&] {
    if (s.DatabankLogOn) {
      WriteDatabankLog("Database " + std::string(name) + " serial  Query [" +
                       std::string(trimmedKey) + "] ==>> DATABANK NOT FOUND!!");
    }
    return std::string();
  };
  if (resolved.empty()) return notFound();
  std::string_view trimmedPath = TrimView(resolved);
  // The write cache is asked first: it holds what this process wrote last.
  struct Source {
    const Ring<ValueSlot>& ring;
    bool consulted;
    const char* name;
  };
  const Source sources[] = {Source{s.caches.write, !s.CachingOff && !s.WriteCachingOff, "write"},
                            Source{s.caches.read, !s.CachingOff, "read"}};
  // A cached answer costs one look at the file, and it is taken only when a
  // slot names this databank and key; otherwise the scan's own open tells
  // whether the file exists and gives its signature.
  bool named = false;
  for (const Source& source : sources)
    named = named || (source.consulted && Names(source.ring, trimmedPath, trimmedKey));
  if (named) {
    platform::FileInfo info = platform::Stat(resolved);
    if (!info.IsFile()) return notFound();
    FileSignature signature = SignatureOf(info);
    for (const Source& source : sources) {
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
  }
  const std::string path = resolved;
  ScanResult scan;
  platform::FileInfo read;
  {
    // Closed again before a removal below, which rebuilds the file.
    platform::LineReader reader(path, platform::LineReader::Missing::kStayClosed);
    if (!reader.isOpen()) return notFound();
    read = reader.info();
    if (read.length == 0) return "";
    scan = Scan(reader, trimmedKey);
  }
  const bool removed = scan.found && scan.value.empty() && RemoveEmptyEntry(databank, key, path);
  // The answer is kept only for the file it was read from, under the
  // signature that file had when it was opened: a file that another program
  // changes or replaces meanwhile has another signature, so the value read
  // is never trusted for its new content. Our own removal is the one change
  // whose outcome (no value) is known; then the new file's signature counts.
  if (!s.CachingOff) {
    platform::FileInfo kept = removed ? platform::Stat(path) : read;
    if (kept.IsFile()) {
      // Taken before the slot is touched: a failure must not leave a half-filled slot.
      std::string slotPath(TrimView(path));
      ValueSlot& slot = s.caches.read.Advance();
      slot.databank = std::move(slotPath);
      slot.signature = SignatureOf(kept);
      slot.key = std::string(trimmedKey);
      slot.value = scan.value;
    }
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
