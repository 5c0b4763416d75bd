// The steps of a Query, for CountSeries, which answers the queries of a
// whole series from one read of the file and must take each step exactly
// as Query does: the answer from the write or read cache, and after a read
// of the file, the removal of a key found with an empty value, the read
// cache's new entry and the log line.
#pragma once

#include <array>
#include <string>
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
// The answer of the first consulted slot for the databank and key under
// signature, trimmed, with its log line; false when no slot answers. name,
// path and key trimmed.
bool AnswerFromCache(const State& s, std::string_view name, std::string_view path,
                     const FileSignature& signature, std::string_view key, std::string& value);

// The steps after a read of the file found value (found: the key has a
// line): a key found with an empty value is removed, unless another writer
// has given it a value since (the decision is taken again under the lock);
// the read cache keeps the answer under the signature of the file read, or
// of the file the removal left; the log line follows. key as the caller
// gave it, path resolved; lookedAtNs the clock read before the file was
// opened (platform::LookTime).
void TakeReadAnswer(std::string_view databank, std::string_view key, const std::string& path,
                    const platform::FileInfo& read, int64_t lookedAtNs, int fileNumber, bool found,
                    std::string_view value);

// The read cache's entry for a value read from the file, in the next slot,
// under the signature that KeptSignature gave. path, key and value trimmed.
void KeepReadAnswer(std::string_view path, const FileSignature& signature, std::string_view key,
                    std::string_view value);

// The log line of a query that finds no databank, written when the
// databank log is on; name and key trimmed, as the caller gave them.
void LogDatabankNotFound(std::string_view name, std::string_view key);
// The log line of an answer read from the file.
void LogReadAnswer(std::string_view name, int fileNumber, std::string_view key,
                   std::string_view value);

}  // namespace Data
