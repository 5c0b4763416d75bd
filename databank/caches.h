// The five cache rings of the store. Each ring has four slots and an index
// that a store advances as (index + 1) mod 3 before writing, so stores go to
// slots 1, 2, 0, 1, ... and slot 3 stays empty; look-ups scan slots 0 to 3.
// An entry is trusted only while its file's signature is unchanged. The
// signature is the modification time to the host's full resolution, the
// length and the file's identity. A signature vouches for the file only
// when it was taken long enough after the file's last change that any later
// change must show another time (platform/file_system.h): an entry taken
// sooner is "racy", and the next look-up reads the file again, its new
// entry taken later. Writers need not move the time for this to hold.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "databank/text.h"
#include "platform/block_sizes.h"
#include "platform/file_info.h"

namespace Data {

struct FileSignature {
  int64_t modifiedNs = 0;
  uint64_t length = 0;
  uint64_t device = 0;
  uint64_t inode = 0;
  // Taken so soon after the file's last change that a later change could
  // leave all of the above as it is: such a signature vouches for nothing.
  bool racy = false;
  bool operator==(const FileSignature&) const = default;
  // Whether an entry kept under this signature answers for the file whose
  // signature is now.
  bool Vouches(const FileSignature& now) const { return !racy && *this == now; }
  // Shown for diagnostics: time, one space, length (the identity after it).
  std::string Text() const;
};

FileSignature SignatureOf(const platform::FileInfo& info);
// The signature that a cache entry keeps of a look at the file at path,
// info, begun at lookedAtNs: a reading of platform::LookTime() taken before
// the open or stat that gave info, so that every change the look missed
// came after that reading.
FileSignature KeptSignature(std::string_view path, const platform::FileInfo& info,
                            int64_t lookedAtNs);
// The signature of the file at a databank path; a missing file is a failure.
FileSignature TakeFileSignature(std::string_view path);

// The largest value the read cache keeps. The caches are for the small
// values a wizard asks for again and again; a larger value is read again
// rather than held a second time.
inline constexpr size_t kMostCachedValueBytes = (64 * 1024) >> platform::kBlockShift;

struct ValueSlot {  // ReadCache and WriteCache
  std::string databank;
  FileSignature signature;
  std::string key;
  std::string value;
};

struct LineSlot {  // LineCache
  std::string databank;
  FileSignature signature;
  int32_t number = 0;
  text::TextPair entry;
};

struct SeriesCountSlot {  // SeriesCountCache
  std::string databank;
  FileSignature signature;
  std::string prefix;
  int32_t count = 0;
};

struct LineCountSlot {  // LineCountCache
  std::string databank;
  FileSignature signature;
  int32_t count = 0;
};

template <class Slot>
struct Ring {
  std::array<Slot, 4> slots{};
  uint8_t index = 0;

  // The first slot, from 0 to 3, that matches; null when none does.
  template <class Matches>
  const Slot* Find(Matches matches) const {
    for (const Slot& slot : slots)
      if (matches(slot)) return &slot;
    return nullptr;
  }
  // Advances the ring index and stores slot where it points.
  void Store(Slot slot) {
    index = static_cast<uint8_t>((index + 1) % 3);
    slots[index] = std::move(slot);
  }
};

struct Caches {
  Ring<ValueSlot> read;
  Ring<LineSlot> line;
  Ring<ValueSlot> write;
  Ring<SeriesCountSlot> seriesCount;
  Ring<LineCountSlot> lineCount;
};

// Whether a slot's text, trimmed, is the trimmed text wanted. Slots mostly
// hold trimmed texts, so texts of one length are simply compared.
inline bool SlotTextIs(const std::string& field, std::string_view wanted) {
  if (field.size() == wanted.size()) return field == wanted;
  return field.size() > wanted.size() && text::TrimView(field) == wanted;
}

// Empties every slot of every ring and sets the ring indices to 0.
void ClearCaches();
// Replaces text by its trimmed capitals and empties every slot whose
// databank, key, entry key or prefix names it.
void ForgetCached(std::string& text);

}  // namespace Data
