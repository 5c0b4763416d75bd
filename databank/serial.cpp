#include "databank/serial.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <functional>
#include <optional>
#include <set>

#include "databank/line_parts.h"
#include "databank/lock.h"
#include "databank/log.h"
#include "databank/paths.h"
#include "databank/query.h"
#include "databank/rewrite.h"
#include "databank/set.h"
#include "databank/state.h"
#include "databank/swap.h"
#include "databank/text.h"
#include "platform/failure.h"
#include "platform/file_info.h"
#include "platform/file_names.h"
#include "platform/file_system.h"
#include "platform/line_reader.h"

namespace Data {
namespace {

using text::TrimView;

struct LastMatch {
  std::string key;  // trimmed, as stored; empty when no line matched
  int fileNumber = 0;
};

// Reads every line of the databank and keeps the key of the last line with
// "=" whose key part keyTest accepts and whose value part passes value (both
// parts untrimmed). A missing file has no lines and leaves the file number 0.
LastMatch ScanForLast(std::string_view databank,
                      const std::function<bool(std::string_view)>& keyTest, ValueTest& value) {
  LastMatch last;
  std::string path = ResolveDatabankPath(databank);
  if (path.empty() || !DatabankExists(path)) return last;
  return platform::NamingMemory("read", path, [&] {
    platform::LineReader reader(path);
    last.fileNumber = reader.fileNumber();
    ScanLineParts(reader, keyTest, value,
                  [&last](std::string_view key) { last.key = text::Trim(key); });
    return last;
  });
}

LastMatch ScanForSerial(std::string_view databank, std::string_view prefix,
                        std::string_view value) {
  std::string_view wantedPrefix = TrimView(prefix);
  ValueEquals equals(value);
  return ScanForLast(
      databank,
      [&](std::string_view key) { return text::ContainsIgnoringCase(TrimView(key), wantedPrefix); },
      equals);
}

// The key of member number of the series, as Query compares it.
std::string MemberKey(std::string_view prefix, int64_t number) {
  return std::string(prefix) + text::Decimal(number);
}

// The number of the member 1 to count that key names (the prefix without
// its leading spaces, followed by the member's number in plain digits), or 0
// when key names none of them.
int64_t MemberNumber(std::string_view key, std::string_view prefix, int32_t count) {
  std::string_view head = prefix.substr(std::min(prefix.find_first_not_of(' '), prefix.size()));
  key = TrimView(key);
  if (key.size() <= head.size() || !text::EqualsIgnoringCase(key.substr(0, head.size()), head))
    return 0;
  std::string_view digits = key.substr(head.size());
  int64_t number = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (error != std::errc() || end != digits.data() + digits.size()) return 0;
  if (number < 1 || number > count || !text::SameKey(key, MemberKey(prefix, number))) return 0;
  return number;
}

// The last of the members 1 to count whose value is value, as FindSerial
// compares values. Keys that merely contain the prefix (ITEMS, OldItem3) and
// later lines of a member, which no query reads, are passed over.
LastMatch ScanForMember(std::string_view databank, std::string_view prefix, std::string_view value,
                        int32_t count) {
  std::set<int64_t> seen;
  ValueEquals equals(value);
  return ScanForLast(
      databank,
      [&](std::string_view key) {
        int64_t number = MemberNumber(key, prefix, count);
        return number != 0 && seen.insert(number).second;
      },
      equals);
}

void LogFindSerial(std::string_view databank, const LastMatch& last) {
  if (!state().DatabankLogOn) return;
  LogDatabank(databank, last.fileNumber, " FindSerial ==>> [" + last.key + "]");
}

// Holds the databank's lock over a read-decide-write sequence, so that two
// writers of this system never both take one member number or both move the
// same last member. The lock is shared by the Set calls inside. A missing
// databank cannot be locked: returns false, and a decision made without the
// lock may only create the databank (SetIntoMissing).
bool LockIfExists(std::optional<DatabankLock>& lock, std::string_view databank) {
  std::string path = ResolveDatabankPath(databank);
  if (platform::FileExists(path)) lock.emplace(path);
  return lock && lock->exists();
}

// Caches the count of a series that a write has just made, while the write's
// lock is held, so that the count belongs to the file's signature.
void StoreSeriesCount(std::string_view databank, std::string_view prefix, int32_t count) {
  State& s = state();
  if (s.CachingOff || s.WriteCachingOff) return;
  platform::FileInfo info;
  const int64_t lookedAt = platform::LookTime();
  std::string path;
  try {
    path = ResolveDatabankPath(databank);
    info = platform::Stat(path);
  } catch (const platform::Failure&) {
    return;  // the member is written; only the count is not cached
  }
  if (!info.IsFile()) return;
  s.caches.seriesCount.Store(
      {std::string(databank), KeptSignature(path, info, lookedAt), std::string(prefix), count});
}

// One attempt of AppendSerial: counts the series and writes the next member.
// Returns false, having written nothing, when the databank was missing at
// the count and another writer has created it since, perhaps with members
// of its own: the count is then taken again under the lock.
bool TryAppend(std::string_view databank, std::string_view prefix, std::string& value) {
  std::optional<DatabankLock> lock;
  const bool locked = LockIfExists(lock, databank);
  int32_t n = CountSeries(databank, prefix);
  if (n == INT32_MAX) platform::Fail("append serial", databank, "the series is full");
  if (!locked) return SetIntoMissing(databank, MemberKey(prefix, n), value);
  Set(databank, MemberKey(prefix, n), value);
  StoreSeriesCount(databank, prefix, n + 1);
  return true;
}
}  // namespace

std::string FindEntry(std::string_view databank, std::string_view search) {
  platform::OperationScope operation("FindEntry");
  ValueContains contains(TrimView(search));
  LastMatch last = ScanForLast(
      databank, [](std::string_view) { return true; }, contains);
  if (state().DatabankLogOn) {
    LogDatabank(databank, last.fileNumber,
                " FindEntry [" + std::string(search) + "] ==>> [" + last.key + "]");
  }
  return last.key;
}

std::string FindSerial(std::string_view databank, std::string_view prefix, std::string_view value) {
  platform::OperationScope operation("FindSerial");
  LastMatch last = ScanForSerial(databank, prefix, value);
  LogFindSerial(databank, last);
  return last.key;
}

int32_t FindSerialNumber(std::string_view databank, std::string_view prefix,
                         std::string_view value) {
  platform::OperationScope operation("FindSerialNumber");
  std::string key = FindSerial(databank, prefix, value);
  // The found key is trimmed, so the number follows the trimmed prefix; skipping
  // the prefix's own spaces as well would cut into the number.
  size_t skip = TrimView(prefix).size();
  if (key.size() <= skip) return 0;
  double number = 0;
  if (!text::LeadingNumber(std::string_view(key).substr(skip), number)) return 0;
  return text::RoundToInt32(number, "The member number of " + key);
}

void AppendSerial(std::string_view databank, std::string_view prefix, std::string& value) {
  platform::OperationScope operation("AppendSerial");
  State& s = state();
  if (s.DatabankLogOn) {
    LogDatabank(databank, " Append serial [" + std::string(prefix) + "] [" + value + "]");
  }
  // Set would remove instead of writing, so there is no member to add and the
  // series count stays what it is.
  if (TrimView(value).empty()) return;
  while (!TryAppend(databank, prefix, value)) {
  }
}

void SimpleAddSerial(std::string_view databank, std::string_view prefix, std::string_view value,
                     int32_t number) {
  platform::OperationScope operation("SimpleAddSerial");
  std::string path = ResolveDatabankPath(databank);
  std::string key = MemberKey(TrimView(prefix), number);
  RefuseUnreadable(path, key, value);
  std::optional<DatabankLock> lock;
  LockIfExists(lock, databank);
  int fileNumber = ReplaceEntry(databank, key, value);
  if (state().DatabankLogOn) {
    LogDatabank(databank, fileNumber,
                " SimpleAddSerial [" + std::string(prefix) + "], [" + std::string(value) + "]");
  }
}

void RemoveSerial(std::string_view databank, std::string_view prefix, std::string_view value) {
  platform::OperationScope operation("RemoveSerial");
  std::optional<DatabankLock> lock;
  LockIfExists(lock, databank);
  int32_t count = CountSeries(databank, prefix) - 1;
  if (count <= 0) return;
  std::string last = MemberKey(prefix, count);
  if (count == 1) {
    // Only member 1 can go; it goes only when it holds the value.
    if (ScanForMember(databank, prefix, value, 1).key.empty()) return;
    RemoveEntry(databank, last);
    return;
  }
  // The search of FindSerial, kept to the members: a key such as ITEMS that
  // merely contains the prefix may hold the value after the member that
  // does, and a value that no member holds must not cost the last member.
  LastMatch found = ScanForMember(databank, prefix, value, count);
  LogFindSerial(databank, found);
  const std::string& key = found.key;
  if (key.empty()) return;
  std::string lastValue = Query(databank, last);
  // The move and the removal in one rewrite: a failure or a kill leaves the
  // series as it was or without the member, never with the last one twice.
  SetThenRemove(databank, key, lastValue, last);
}

void RemoveAllSerials(std::string_view databank, std::string_view prefix) {
  platform::OperationScope operation("RemoveAllSerials");
  State& s = state();
  std::string path = ResolveDatabankPath(databank);
  std::string_view wanted = TrimView(prefix);
  auto keep = [wanted](std::string_view line) {
    size_t eq = line.find('=');
    return eq == std::string_view::npos ||
           !text::ContainsIgnoringCase(TrimView(line.substr(0, eq)), wanted);
  };
  for (;;) {
    // Under the databank's lock, as every rebuild of this system, so that no
    // other writer of ours changes the file between the copy and the replace.
    std::optional<DatabankLock> lock;
    if (DatabankExists(path)) lock.emplace(path);
    std::string swap = AllocateSwap(databank);
    if (!lock || !lock->exists() || !platform::FileExists(path)) {
      if (s.DatabankLogOn) {
        LogDatabank(databank, 0,
                    " RemoveAllSerials [" + std::string(prefix) + "] DATABANK NOT FOUND!!");
      }
      return;
    }
    // A peer's rebuild during the swap wait put a new file under the name:
    // lock that one instead.
    if (!lock->StillNamed()) continue;
    RewriteFileNumbers numbers;
    RewriteFile(path, lock->file(), SwapNamerFrom(swap, databank), CopyKeptLines(path, keep, ""),
                lock->Adopter(), &numbers);
    lock->Written();
    if (s.DatabankLogOn) {
      LogDatabank(databank, numbers.newFile, " RemoveAllSerials [" + std::string(prefix) + "]");
      WriteDatabankLog("Swap serial " + std::to_string(numbers.presentFile) + " RemoveAllSerials");
    }
    return;
  }
}

}  // namespace Data
