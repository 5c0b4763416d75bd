#include "databank/query.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "databank/key_index.h"
#include "databank/key_marks.h"
#include "databank/lock.h"
#include "databank/log.h"
#include "databank/paths.h"
#include "databank/query_steps.h"
#include "databank/set.h"
#include "databank/state.h"
#include "databank/text.h"
#include "platform/block_sizes.h"
#include "platform/failure.h"
#include "platform/file_info.h"
#include "platform/file_names.h"
#include "platform/file_system.h"
#include "platform/line_reader.h"

namespace Data {
namespace {

using text::TrimView;

// The first slot whose databank, signature and key match, or null.
const ValueSlot* Lookup(const Ring<ValueSlot>& ring, std::string_view path,
                        const FileSignature& signature, std::string_view key) {
  return ring.Find([&](const ValueSlot& slot) {
    return slot.signature.Vouches(signature) && SlotTextIs(slot.databank, path) &&
           SlotTextIs(slot.key, key);
  });
}

bool Names(const Ring<ValueSlot>& ring, std::string_view path, std::string_view key) {
  return ring.Find([&](const ValueSlot& slot) {
    return SlotTextIs(slot.key, key) && SlotTextIs(slot.databank, path);
  }) != nullptr;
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
  result.fileNumber = reader.fileNumber();
  // A long line is looked at by its first part, and held only when it is
  // the key's (its value is the answer) or its key runs past that part.
  reader.HoldAtMost(platform::kHeldLineBytes);
  std::string whole;
  std::string_view line;
  while (marks.NextCandidate(reader, line)) {
    const void* eq = std::memchr(line.data(), '=', line.size());
    if (!eq && reader.lineCut() && text::MayBeginKey(line, wanted)) {
      whole.assign(line);
      reader.TakeRest(whole);
      line = whole;
      eq = std::memchr(line.data(), '=', line.size());
    }
    size_t at = eq ? static_cast<size_t>(static_cast<const char*>(eq) - line.data()) : 0;
    std::string_view lineKey = eq ? TrimView(line.substr(0, at)) : std::string_view();
    if (!eq || lineKey.size() != wanted.size() || !text::EqualsIgnoringCase(lineKey, wanted)) {
      marks.Missed(reader.lineStart());
      continue;
    }
    result.found = true;
    if (reader.lineCut()) {
      // Trimmed where it lies: a long value is held once.
      result.value.assign(line.substr(at + 1));
      reader.TakeRest(result.value);
      result.value.erase(0, std::min(result.value.find_first_not_of(' '), result.value.size()));
      result.value.erase(result.value.find_last_not_of(' ') + 1);
    } else {
      result.value = text::Trim(line.substr(at + 1));
    }
    break;
  }
  return result;
}

ScanResult Scan(const std::string& path, std::string_view key) {
  platform::LineReader reader(path);
  return Scan(reader, key);
}

// Scans the file at path, filling in read as opened; nothing when no file
// is there. The reader is closed on return, before a removal that rebuilds
// the file.
std::optional<ScanResult> ScanFile(const std::string& path, std::string_view key,
                                   platform::FileInfo& read, int64_t lookedAtNs) {
  platform::LineReader reader(path, platform::LineReader::Missing::kStayClosed);
  if (!reader.isOpen()) return std::nullopt;
  read = reader.info();
  if (read.length == 0) return ScanResult();
  return platform::NamingMemory("read", path, [&] {
    if (std::optional<uint64_t> start = IndexedScanStart(path, reader, lookedAtNs, key))
      reader.SeekTo(*start);
    return Scan(reader, key);
  });
}

// Drops a key that was found with an empty value, unless another writer has
// given it a value since the scan. Returns whether it removed the key.
bool RemoveEmptyEntry(std::string_view databank, std::string_view key, const std::string& path) {
  DatabankLock lock(path);
  if (!lock.exists()) return false;
  ScanResult again = Scan(path, TrimView(key));
  if (!again.found || !again.value.empty()) return false;
  RemoveEntry(databank, key);
  return true;
}

}  // namespace

std::array<AnsweringCache, 2> AnsweringCaches(const State& s) {
  return {AnsweringCache{&s.caches.write, !s.CachingOff && !s.WriteCachingOff, "write"},
          AnsweringCache{&s.caches.read, !s.CachingOff, "read"}};
}

bool CacheNames(const State& s, std::string_view path, std::string_view key) {
  for (const AnsweringCache& cache : AnsweringCaches(s))
    if (cache.consulted && Names(*cache.ring, path, key)) return true;
  return false;
}

bool AnswerFromCache(const State& s, std::string_view name, std::string_view path,
                     const FileSignature& signature, std::string_view key, std::string& value) {
  for (const AnsweringCache& cache : AnsweringCaches(s)) {
    if (!cache.consulted) continue;
    if (const ValueSlot* slot = Lookup(*cache.ring, path, signature, key)) {
      value = text::Trim(slot->value);
      if (s.DatabankLogOn) {
        LogDatabank(name, " Query [" + std::string(key) + "] ==>> DeCached from " + cache.name +
                              " cache [" + value + "]");
      }
      return true;
    }
  }
  return false;
}

void TakeReadAnswer(std::string_view databank, std::string_view key, const std::string& path,
                    const platform::FileInfo& read, int64_t lookedAtNs, int fileNumber, bool found,
                    std::string_view value) {
  const bool removed = found && value.empty() && RemoveEmptyEntry(databank, key, path);
  // The answer is kept only for the file it was read from, under the
  // signature that file had when it was opened: a file that another program
  // changes or replaces meanwhile has another signature, so the value read
  // is never trusted for its new content. Our own removal is the one change
  // whose outcome (no value) is known; then the new file's signature counts.
  State& s = state();
  const std::string_view trimmedKey = TrimView(key);
  if (!s.CachingOff) {
    platform::FileInfo kept = read;
    if (removed) {
      lookedAtNs = platform::LookTime();
      kept = platform::Stat(path);
    }
    if (kept.IsFile())
      KeepReadAnswer(TrimView(path), KeptSignature(path, kept, lookedAtNs), trimmedKey, value);
  }
  LogReadAnswer(TrimView(databank), fileNumber, trimmedKey, value);
}

void KeepReadAnswer(std::string_view path, const FileSignature& signature, std::string_view key,
                    std::string_view value) {
  Ring<ValueSlot>& ring = state().caches.read;
  // A value too large to keep leaves its slot empty, as the store moves on
  // all the same: it is read again when asked for.
  if (value.size() > kMostCachedValueBytes) {
    ring.Store({});
    return;
  }
  ring.Store({std::string(path), signature, std::string(key), std::string(value)});
}

void LogDatabankNotFound(std::string_view name, std::string_view key) {
  if (!state().DatabankLogOn) return;
  LogDatabank(name, " serial  Query [" + std::string(key) + "] ==>> DATABANK NOT FOUND!!");
}

void LogReadAnswer(std::string_view name, int fileNumber, std::string_view key,
                   std::string_view value) {
  if (!state().DatabankLogOn) return;
  LogDatabank(name, fileNumber,
              " Query [" + std::string(key) + "] ==>> [" + std::string(value) + "]");
}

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
    LogDatabankNotFound(name, trimmedKey);
    return std::string();
  };
  if (resolved.empty()) return notFound();
  std::string_view trimmedPath = TrimView(resolved);
  // A cached answer costs one look at the file, and it is taken only when a
  // slot names this databank and key; otherwise the scan's own open tells
  // whether the file exists and gives its signature.
  if (CacheNames(s, trimmedPath, trimmedKey)) {
    platform::FileInfo info = platform::Stat(resolved);
    if (!info.IsFile()) return notFound();
    std::string value;
    if (AnswerFromCache(s, name, trimmedPath, SignatureOf(info), trimmedKey, value)) return value;
  }
  const std::string path = resolved;
  platform::FileInfo read;
  // Before the open: a change the read misses comes after this reading.
  const int64_t lookedAt = platform::LookTime();
  std::optional<ScanResult> scanned = ScanFile(path, trimmedKey, read, lookedAt);
  if (!scanned) return notFound();
  if (read.length == 0) return "";
  ScanResult& scan = *scanned;
  platform::NamingMemory("read", path, [&] {
    TakeReadAnswer(databank, key, path, read, lookedAt, scan.fileNumber, scan.found, scan.value);
  });
  return std::move(scan.value);
}

}  // namespace Data
