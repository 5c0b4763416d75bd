/*
 * Keeps, for up to kIndexedFiles databank files, a hash table from each key's hash to the offset
 * of its first line, so a scan can seek past the lines before it. Slots are found by path and a
 * vouching signature. The first scan of a file only claims a slot, and the second builds the index
 * in one pass. When every slot is taken, the least recently used one is reused, by a counter that
 * every use bumps.
 */
#include "databank/key_index.h"

#include <cstring>

#include "databank/state.h"
#include "databank/text.h"
#include "platform/block_sizes.h"
#include "platform/file_info.h"
#include "platform/line_reader.h"

namespace Data {
namespace {

// Offsets are stored in 32 bits, so a line starting past this ends the indexed part.
constexpr uint64_t kMostIndexedOffset = UINT32_MAX;

// FNV-1a over the key's capitals, never 0 (a free entry).
uint32_t KeyHash(std::string_view key) {
  uint32_t hash = 2166136261u;
  for (char c : key) {
    hash ^= static_cast<unsigned char>(text::UpperChar(c));
    hash *= 16777619u;
  }
  // A hash of 0 marks a free entry, so it is moved to 1.
  return hash == 0 ? 1 : hash;
}

// The slot indexing path under signature, or null.
KeyIndexSlot* SlotFor(const std::string& path, const FileSignature& signature) {
  for (KeyIndexSlot& slot : state().keyIndexes.slots)
    if (slot.signature.Vouches(signature) && slot.path == path) return &slot;
  return nullptr;
}

// The slot a new file takes: a free one, or the one used least recently.
KeyIndexSlot& SlotToReuse() {
  KeyIndexes& indexes = state().keyIndexes;
  // Ties keep the earlier slot, since only a strictly smaller lastUse replaces it.
  KeyIndexSlot* oldest = &indexes.slots.front();
  for (KeyIndexSlot& slot : indexes.slots) {
    if (slot.path.empty()) return slot;
    if (slot.lastUse < oldest->lastUse) oldest = &slot;
  }
  return *oldest;
}

void Touch(KeyIndexSlot& slot) {
  slot.lastUse = ++state().keyIndexes.uses;
}

}  // namespace

void KeyIndex::Build(platform::LineReader& reader, uint64_t length) {
  // The size stays a power of two, so hash & mask picks a bucket.
  table_.assign(1024, Entry{});
  count_ = 0;
  coveredTo_ = length;
  reader.HoldAtMost(platform::kHeldLineBytes);
  std::string_view line;
  while (reader.Next(line)) {
    const uint64_t at = reader.lineStart();
    const void* eq = std::memchr(line.data(), '=', line.size());
    // A line cut before its "=" has a key too long to know: from there on
    // the file is scanned.
    const bool keyUnknown = !eq && reader.lineCut();
    if (keyUnknown || at >= length || at > kMostIndexedOffset || count_ == kMostIndexedKeys) {
      // Keys not found in the index then start their scan here, where indexing stopped.
      coveredTo_ = std::min(at, length);
      return;
    }
    if (!eq) continue;
    const size_t keyLength = static_cast<size_t>(static_cast<const char*>(eq) - line.data());
    Insert(KeyHash(text::TrimView(line.substr(0, keyLength))), at);
  }
}

void KeyIndex::Insert(uint32_t hash, uint64_t offset) {
  // Keeps the table at most half full: with 1024 entries the 512th key fits (1024 is not > 1024),
  // and the 513th doubles the table.
  if (2 * (count_ + 1) > table_.size()) Grow();
  const size_t mask = table_.size() - 1;
  for (size_t at = hash & mask;; at = (at + 1) & mask) {
    // Lines come in file order, so the offset kept is the earliest line of that hash.
    if (table_[at].hash == hash) return;  // the first line of the hash stays
    if (table_[at].hash != 0) continue;
    table_[at] = {hash, static_cast<uint32_t>(offset)};
    ++count_;
    return;
  }
}

void KeyIndex::Grow() {
  // The emptied, doubled table is swapped in, and the old entries are probed back in.
  std::vector<Entry> old(table_.size() * 2);
  old.swap(table_);
  const size_t mask = table_.size() - 1;
  for (const Entry& entry : old) {
    if (entry.hash == 0) continue;
    size_t at = entry.hash & mask;
    while (table_[at].hash != 0) at = (at + 1) & mask;
    table_[at] = entry;
  }
}

uint64_t KeyIndex::StartFor(std::string_view key) const {
  // An unbuilt index sends the scan to the top.
  if (table_.empty()) return 0;
  const uint32_t hash = KeyHash(key);
  const size_t mask = table_.size() - 1;
  for (size_t at = hash & mask; table_[at].hash != 0; at = (at + 1) & mask)
    if (table_[at].hash == hash) return table_[at].offset;
  // A free entry means the key has no line in the indexed part.
  return coveredTo_;
}

std::optional<uint64_t> IndexedScanStart(const std::string& path, platform::LineReader& reader,
                                         int64_t lookedAtNs, std::string_view key) {
  if (state().CachingOff || reader.info().length < kLeastIndexedBytes) return std::nullopt;
  const FileSignature signature = KeptSignature(path, reader.info(), lookedAtNs);
  // A racy signature could hide a change, so such a file is never indexed.
  if (signature.racy) return std::nullopt;
  KeyIndexSlot* slot = SlotFor(path, signature);
  if (!slot) {
    // First scan under this signature: the slot is claimed unbuilt, and the scan starts at the
    // top.
    KeyIndexSlot& seen = SlotToReuse();
    seen = KeyIndexSlot{path, signature, false, 0, {}};
    Touch(seen);
    return std::nullopt;
  }
  Touch(*slot);
  if (!slot->built) {
    // Build moves the reader, so the caller must seek to the offset returned.
    slot->index.Build(reader, reader.info().length);
    slot->built = true;
  }
  return slot->index.StartFor(key);
}

std::optional<uint64_t> IndexedStartOnly(const std::string& path, const platform::FileInfo& info,
                                         std::string_view key) {
  if (state().CachingOff) return std::nullopt;
  KeyIndexSlot* slot = SlotFor(path, SignatureOf(info));
  if (!slot || !slot->built) return std::nullopt;
  Touch(*slot);
  return slot->index.StartFor(key);
}

void ForgetKeyIndexes() {
  state().keyIndexes = KeyIndexes{};
}

}  // namespace Data
