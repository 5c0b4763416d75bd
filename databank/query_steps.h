// The steps of a Query, for CountSeries, which answers the queries of a
// whole series from one read of the file and must take each step exactly
// as Query does: the look into the write and read caches, the removal of a
// key found with an empty value, the read cache's new entry and the log
// lines.
#pragma once

#include <array>
#include <string_view>

#include "databank/caches.h"
#include "databank/state.h"

namespace Data {

// A ring that answers queries, in the order Query asks them.
struct AnsweringCache {
  const Ring<ValueSlot>* ring;
  bool consulted;
  const char* name;  // in the log line: "write" or "read"
};
// The write cache first: it holds what this process wrote last.
std::array<AnsweringCache, 2> AnsweringCaches(const State& s);

// Whether a consulted slot names the databank and key; only then can a
// cache answer, once the file's signature is known. path and key trimmed.
bool CacheNames(const State& s, std::string_view path, std::string_view key);
// The first consulted slot that answers for the databank and key under
// signature, and the cache it is in; null when none does.
const ValueSlot* CachedAnswer(const State& s, std::string_view path, const FileSignature& signature,
                              std::string_view key, const char** cache);

// Drops a key that was found with an empty value, unless another writer has
// given it a value since the scan: the decision is taken again under the
// lock. Returns whether it removed the key.
bool RemoveEmptyEntry(std::string_view databank, std::string_view key, const std::string& path);
// The read cache's entry for a value read from the file. path trimmed.
void KeepReadAnswer(std::string_view path, const FileSignature& signature, std::string_view key,
                    std::string_view value);

// The log lines of a query, written when the databank log is on; name and
// key trimmed, as the caller gave them.
void LogDatabankNotFound(std::string_view name, std::string_view key);
void LogCachedAnswer(std::string_view name, std::string_view key, const char* cache,
                     std::string_view value);
void LogReadAnswer(std::string_view name, int fileNumber, std::string_view key,
                   std::string_view value);

}  // namespace Data
