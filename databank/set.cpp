#include "databank/set.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "databank/caches.h"
#include "databank/key_index.h"
#include "databank/key_marks.h"
#include "databank/lock.h"
#include "databank/log.h"
#include "databank/paths.h"
#include "databank/rewrite.h"
#include "databank/set_steps.h"
#include "databank/state.h"
#include "databank/swap.h"
#include "databank/text.h"
#include "databank/transaction.h"
#include "platform/block_sizes.h"
#include "platform/failure.h"
#include "platform/file_info.h"
#include "platform/file_names.h"
#include "platform/file_system.h"
#include "platform/line_reader.h"

namespace Data {
namespace {

using text::TrimView;

// The first line of the key. Offsets come from the line ends the file really
// has (CR LF, LF or CR), so the in-place method hits the value in any file.
// Lines that cannot be the key's are passed over (key_marks.h).
MatchedLine ScanFor(platform::LineReader& reader, std::string_view key) {
  MatchedLine match;
  std::string_view wanted = TrimView(key);
  KeyMarks marks(wanted);
  // Long lines as in Query's scan: held only when they are the key's.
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
    if (!eq || !text::EqualsIgnoringCase(TrimView(line.substr(0, at)), wanted)) {
      marks.Missed(reader.lineStart());
      continue;
    }
    match.found = true;
    match.valueOffset = reader.lineStart() + at + 1;
    match.stored = std::string(line.substr(at + 1));
    reader.TakeRest(match.stored);
    match.room = match.stored.size();
    match.storedValue = text::Trim(match.stored);
    return match;
  }
  match.lastLineEnded = reader.endedWithLineEnd();
  return match;
}

}  // namespace

// The scan under the lock reads through the lock's own open of the file
// when it has one, and opens the file otherwise.
MatchedLine ScanFor(const std::string& path, std::string_view key, const DatabankLock& lock) {
  auto scan = [&](platform::LineReader& reader) {
    if (std::optional<uint64_t> start = IndexedStartOnly(path, reader.info(), TrimView(key)))
      reader.SeekTo(*start);
    return ScanFor(reader, key);
  };
  if (const platform::FileLock* file = lock.file()) {
    platform::LineReader reader(*file, path);
    return scan(reader);
  }
  platform::LineReader reader(path);
  return scan(reader);
}

namespace {

// Writes value over its room and returns how many bytes differed from the
// room as the scan read it under the same lock. The bytes from the first to
// the last that differ go out in one write, so a reader meets the old value
// or the new one, not a blend; equal bytes inside that span are written with
// their own value.
size_t Inscribe(const std::string& path, uint64_t offset, std::string_view value,
                std::string_view stored, DatabankLock& lock) {
  size_t differing = 0, first = value.size(), last = 0;
  for (size_t i = 0; i < value.size(); ++i) {
    if (i < stored.size() && stored[i] == value[i]) continue;
    ++differing;
    if (first == value.size()) first = i;
    last = i;
  }
  if (differing == 0) return 0;
  if (DatabankTransaction* running = lock.transaction())
    running->WillWriteInPlace(offset + first, std::string(stored.substr(first, last - first + 1)));
  WriteWhole(path, offset + first, value.substr(first, last - first + 1), lock.Adopter());
  return differing;
}

}  // namespace

bool IsLineOfKey(std::string_view line, std::string_view key) {
  const size_t eq = line.find('=');
  return eq != std::string_view::npos &&
         text::EqualsIgnoringCase(TrimView(line.substr(0, eq)), TrimView(key));
}

// Lines that a rebuild for key drops: blank lines, lines starting or ending
// with "=" (no key, or an empty value) and every line of the key itself.
bool KeptByRebuild(std::string_view line, std::string_view key) {
  std::string_view trimmed = TrimView(line);
  if (trimmed.empty() || trimmed.front() == '=') return false;
  size_t eq = line.find('=');
  if (eq == std::string_view::npos) return true;
  // Only a truly empty value goes: a value that itself ends with "=" (as
  // base64 texts do) is a value like any other.
  if (TrimView(line.substr(eq + 1)).empty()) return false;
  return !text::SameKey(line.substr(0, eq), key);
}

namespace {

// An in-place write keeps the length, and the host's time stamps are coarse:
// within this process no slot may go on answering for the key with an
// earlier value, whatever its letter case, whether or not caching is on now.
// The line cache names a databank as its caller did, the others by its path.
void ForgetSameEntry(std::string_view databank, const std::string& path, std::string_view key) {
  const std::string_view trimmedPath = TrimView(path), trimmedName = TrimView(databank);
  auto same = [&](const std::string& slotDatabank, std::string_view slotKey) {
    return (SlotTextIs(slotDatabank, trimmedPath) || SlotTextIs(slotDatabank, trimmedName)) &&
           text::SameKey(slotKey, key);
  };
  Caches& c = state().caches;
  for (ValueSlot& slot : c.write.slots)
    if (same(slot.databank, slot.key)) slot = {};
  for (ValueSlot& slot : c.read.slots)
    if (same(slot.databank, slot.key)) slot = {};
  for (LineSlot& slot : c.line.slots)
    if (same(slot.databank, slot.entry.first)) slot = {};
}

}  // namespace

// The closing step on the caches, taken while the lock is still held so the
// signature stored is that of the file this call wrote: as the write left it
// (written), or looked at now when this call wrote nothing. lookedAtNs: the
// clock read before the call locked the file, so before either look.
void StoreWriteCache(std::string_view databank, const std::string& path, std::string_view key,
                     std::string_view value, const std::optional<platform::FileInfo>& written,
                     int64_t lookedAtNs) {
  ForgetSameEntry(databank, path, key);
  State& s = state();
  if (s.CachingOff || s.WriteCachingOff) return;
  platform::FileInfo info;
  try {
    info = written ? *written : platform::Stat(path);
  } catch (const platform::Failure&) {
    return;  // the write stands; only the slot is not stored
  }
  if (!info.IsFile()) return;  // a removal from a databank that does not exist
  s.caches.write.Store({std::string(TrimView(path)), KeptSignature(path, info, lookedAtNs),
                        std::string(key), std::string(value)});
}

// Whether the write cache says that the unchanged file holds the value.
// The file is looked at only when a slot names this databank, key and value.
bool AnsweredByWriteCache(const std::string& path, std::string_view key, std::string_view value) {
  State& s = state();
  if (s.CachingOff || s.WriteCachingOff) return false;
  auto names = [&](const ValueSlot& slot) {
    return SlotTextIs(slot.key, TrimView(key)) && SlotTextIs(slot.value, TrimView(value)) &&
           SlotTextIs(slot.databank, TrimView(path));
  };
  const Ring<ValueSlot>& ring = s.caches.write;
  if (!ring.Find(names)) return false;
  platform::FileInfo info = platform::Stat(path);
  if (!info.IsFile()) return false;
  const FileSignature signature = SignatureOf(info);
  // A racy entry never skips a write: the file is scanned under the lock.
  const ValueSlot* slot = ring.Find(
      [&](const ValueSlot& each) { return each.signature.Vouches(signature) && names(each); });
  if (!slot) return false;
  if (s.DatabankLogOn) {
    LogDatabank(TrimView(path),
                " Set [" + std::string(TrimView(key)) + "] ==>> DeCached from write cache [" +
                    std::string(TrimView(slot->value)) + "] value already recorded");
  }
  return true;
}

size_t DifferingBytes(std::string_view value, std::string_view stored) {
  size_t differing = 0;
  for (size_t i = 0; i < value.size(); ++i)
    if (i >= stored.size() || stored[i] != value[i]) ++differing;
  return differing;
}

void LogSetLines(std::string_view databank, std::string_view key, std::string_view value,
                 const Outcome& out) {
  if (!state().DatabankLogOn) return;
  LogDatabank(databank, out.newFileNumber,
              " Set [" + std::string(key) + "], [" + std::string(value) + "]");
  WriteDatabankLog(" Methods: " + out.methods);
  WriteDatabankLog(" Swap serial " + std::to_string(out.presentFileNumber) + " Set");
  WriteDatabankLog(" Bytes inscribed " + std::to_string(out.inscribed));
}

void LogRemoveEntry(std::string_view databank, std::string_view key) {
  if (state().DatabankLogOn) {
    LogDatabank(databank, 0, " RemoveEntry [" + std::string(key) + "]");
  }
}

namespace {

// The standard method on a locked databank: the file as it now stands, or
// nothing when the databank has gone since it was locked (someone outside
// this system deleted it).
std::optional<platform::FileInfo> Rebuild(Outcome& out, std::string_view databank,
                                          const std::string& path, std::string_view key,
                                          std::string_view value, DatabankLock& lock,
                                          const std::string* following = nullptr) {
  out.methods += kStandard;
  std::string swap = AllocateSwap(databank);
  if (!platform::FileExists(path)) return std::nullopt;
  std::string lastLine;
  if (following) {
    lastLine = std::string(key) + "=" + *following;
  } else if (!value.empty()) {
    lastLine = text::Trim(key) + "=" + text::Trim(value);
  }
  RewriteFileNumbers numbers;
  RewriteFile(
      path, lock.file(), SwapNamerFrom(swap, databank),
      CopyKeptLines(
          path, [key](std::string_view line) { return KeptByRebuild(line, key); }, lastLine),
      lock.Adopter(), &numbers);
  out.newFileNumber = numbers.newFile;
  out.presentFileNumber = numbers.presentFile;
  out.appendedFileNumber = numbers.newFile;
  return lock.Written();
}

// One Set call's write, decided and made under the databank's lock: the scan
// and the write see the same file, so no update is lost and no key is added
// twice. A removal may be followed by the line key=following, written in the
// same step, so the key never stands without a value between the two. Run
// returns false when another writer changed the databank first: the call
// then locks and decides again.
class LockedWrite {
 public:
  LockedWrite(std::string_view databank, const std::string& path, std::string_view key,
              std::string& value, const std::string* following, bool onlyIntoMissing)
      : databank_(databank),
        path_(path),
        key_(key),
        value_(value),
        following_(following),
        onlyIntoMissing_(onlyIntoMissing),
        lock_(path) {}

  bool Run() {
    const bool removal = TrimView(value_).empty();
    if (!lock_.exists()) return removal ? RemoveFromMissing() : CreateWithLine();
    if (onlyIntoMissing_) {
      out_.databankAppeared = true;
      return true;
    }
    if (removal) {
      out_.methods = kRemoving;
      // A databank deleted meanwhile leaves nothing to remove.
      written_ = Rebuild(out_, databank_, path_, key_, value_, lock_, following_);
      return written_ || !following_;
    }
    MatchedLine match = ScanFor(path_, key_, lock_);
    if (!match.found) return Append(match);
    if (text::EqualsIgnoringCase(match.storedValue, TrimView(value_))) {
      out_.methods = kAlreadyRecorded;
      return true;
    }
    out_.methods = kOverwriting;
    if (value_.size() <= match.room) return InPlace(match);
    written_ = Rebuild(out_, databank_, path_, key_, value_, lock_);
    return written_.has_value();
  }

  const Outcome& outcome() const { return out_; }
  const std::optional<platform::FileInfo>& written() const { return written_; }

 private:
  // The swap is still allocated (peers are waited for), but a removal from
  // a databank that does not exist creates none, unless a line follows.
  bool RemoveFromMissing() {
    out_.methods = std::string(kRemoving) + kStandard;
    AllocateSwap(databank_);
    if (!following_) return true;
    if (!CreateDatabankFile(path_, Line(*following_), lock_, &out_.appendedFileNumber))
      return false;
    written_ = lock_.Written();
    return true;
  }

  bool CreateWithLine() {
    out_.methods = kAppending;
    return CreateDatabankFile(path_, Line(value_), lock_);
  }

  // A last line without its end is ended first, so the new line stands on
  // its own.
  bool Append(const MatchedLine& match) {
    out_.methods = kAppending;
    std::string text = match.lastLineEnded ? "" : "\r\n";
    text += Line(value_);
    if (DatabankTransaction* running = lock_.transaction())
      running->WillAppend(platform::Stat(path_).length);
    AppendWhole(path_, text, lock_.Adopter());
    written_ = lock_.Written();
    return true;
  }

  bool InPlace(const MatchedLine& match) {
    out_.methods += kInscribing;
    if (value_.size() < match.room) {
      value_.append(match.room - value_.size(), ' ');
      out_.methods += "String enlarged (to " + std::to_string(match.room) + " bytes). ";
    }
    out_.inscribed = Inscribe(path_, match.valueOffset, value_, match.stored, lock_);
    written_ = lock_.Written();
    return true;
  }

  std::string Line(std::string_view value) const {
    return std::string(key_) + "=" + std::string(value) + "\r\n";
  }

  std::string_view databank_;
  const std::string& path_;
  std::string_view key_;
  std::string& value_;
  const std::string* following_;
  bool onlyIntoMissing_;
  DatabankLock lock_;
  Outcome out_;
  std::optional<platform::FileInfo> written_;
};

Outcome WriteLocked(std::string_view databank, const std::string& path, std::string_view key,
                    std::string& value, const std::string* following, bool onlyIntoMissing) {
  for (;;) {
    const int64_t lookedAt = platform::LookTime();
    LockedWrite write(databank, path, key, value, following, onlyIntoMissing);
    if (!write.Run()) continue;
    if (write.outcome().databankAppeared) return write.outcome();
    // While the lock is held, so the signature stored is the written file's.
    StoreWriteCache(databank, path, key, following ? *following : value, write.written(), lookedAt);
    return write.outcome();
  }
}

// Set's guards, its write and its closing log lines.
Outcome SetLogged(std::string_view databank, std::string_view key, std::string& value,
                  const std::string* following = nullptr, bool onlyIntoMissing = false) {
  Outcome out;
  if (TrimView(databank).empty() || TrimView(key).empty()) return out;
  std::string path = ResolveDatabankPath(databank);
  if (path.empty() || path.back() == '\\') return out;
  RefuseUnreadable(path, key, value);
  if (!TrimView(value).empty() && AnsweredByWriteCache(path, key, value)) return out;

  out = WriteLocked(databank, path, key, value, following, onlyIntoMissing);
  if (out.databankAppeared) return out;
  LogSetLines(databank, key, value, out);
  return out;
}

}  // namespace

void RefuseUnreadable(std::string_view path, std::string_view key, std::string_view value) {
  constexpr std::string_view kBreaks = "\r\n";
  if (key.find_first_of(kBreaks) != std::string_view::npos)
    platform::Refuse("write", path, "the key holds a line break");
  if (key.find('=') != std::string_view::npos)
    platform::Refuse("write", path,
                     "the key " + std::string(key) + " holds \"=\", where a key ends");
  if (value.find_first_of(kBreaks) != std::string_view::npos)
    platform::Refuse("write", path, "the value of key " + std::string(key) + " holds a line break");
}

void Set(std::string_view databank, std::string_view key, std::string& value) {
  platform::OperationScope operation("Set");
  SetLogged(databank, key, value);
}

bool SetIntoMissing(std::string_view databank, std::string_view key, std::string& value) {
  platform::OperationScope operation("Set");
  return !SetLogged(databank, key, value, nullptr, true).databankAppeared;
}

void RemoveEntry(std::string_view databank, std::string_view key) {
  platform::OperationScope operation("RemoveEntry");
  LogRemoveEntry(databank, key);
  std::string empty;
  SetLogged(databank, key, empty);
}

int ReplaceEntry(std::string_view databank, std::string_view key, std::string_view value) {
  LogRemoveEntry(databank, key);
  std::string empty;
  const std::string following(value);
  return SetLogged(databank, key, empty, &following).appendedFileNumber;
}

}  // namespace Data
