// Where each key of a databank first stands, so that a scan for a key of a
// long file reads from the key's line instead of from the top. A wizard
// asks a dozen keys of its script on every page, and the pages lie ever
// deeper in the script: scanned from the top, a long script would cost the
// square of its length.
//
// An index answers only for the file it was made from: it is kept under
// the file's signature and consulted while that signature vouches for the
// file (caches.h), so a file changed since, or changed so recently that a
// change could hide (racy), or on a file system whose times another clock
// stamps, is scanned from the top as before. An index is made on the
// second scan of an unchanged file of kLeastIndexedBytes or more, by one
// pass over it: a file read once, or in a block or two, is not worth it.
// It holds, per key, a 32-bit hash of the key (trimmed, in capitals) and
// the offset of the first line of that hash, so the scan still reads the
// line and compares its key: a hash shared by two keys only starts the
// scan earlier than needed, since no line of a key comes before the first
// line of its hash. A key the index does not hold has no line in the part
// of the file indexed.
//
// Memory stays bounded: at most kIndexedFiles files are indexed, each for at
// most kMostIndexedKeys keys and 4 GiB; the rest of a larger file, and
// everything from a line too long to hold its key, is scanned as before.
// ClearCaches empties the indexes, and with CachingOff none is made or used.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "databank/caches.h"
#include "platform/block_sizes.h"

namespace platform {
class LineReader;
}

namespace Data {

inline constexpr size_t kIndexedFiles = 4;
// A smaller file is scanned in a block or two: not worth an index.
inline constexpr uint64_t kLeastIndexedBytes = (16 * 1024) >> platform::kBlockShift;
inline constexpr size_t kMostIndexedKeys = size_t{1} << 17;

class KeyIndex {
 public:
  // Indexes the file from its first line to its end (length bytes); the
  // reader is left somewhere in it.
  void Build(platform::LineReader& reader, uint64_t length);
  // The offset of the first line that may be key's (trimmed): the end of
  // the indexed part when no line of it is.
  uint64_t StartFor(std::string_view key) const;

 private:
  struct Entry {
    uint32_t hash = 0;  // 0: free
    uint32_t offset = 0;
  };
  void Insert(uint32_t hash, uint64_t offset);
  void Grow();

  std::vector<Entry> table_;  // open addressing, at most half full
  size_t count_ = 0;
  uint64_t coveredTo_ = 0;  // the indexed part: the file before this offset
};

struct KeyIndexSlot {
  std::string path;
  FileSignature signature;
  bool built = false;  // false: the file was scanned once under the signature
  uint64_t lastUse = 0;
  KeyIndex index;
};

struct KeyIndexes {
  std::array<KeyIndexSlot, kIndexedFiles> slots;
  uint64_t uses = 0;
};

// For a scan of the file at path (a resolved path) open in reader, begun at
// lookedAtNs (platform::LookTime, before the open): where the scan for key
// (trimmed) may begin, making the file's index when this is its second scan
// unchanged; nothing when the file has no index. The reader must not have
// read yet; when this returns an offset, the caller seeks the reader to it.
std::optional<uint64_t> IndexedScanStart(const std::string& path, platform::LineReader& reader,
                                         int64_t lookedAtNs, std::string_view key);
// The same for a scan that uses an index made already but makes none: a
// writer's scan under its lock, of the file as info shows it.
std::optional<uint64_t> IndexedStartOnly(const std::string& path, const platform::FileInfo& info,
                                         std::string_view key);
// Forgets every index.
void ForgetKeyIndexes();

}  // namespace Data
