#include "interface/entries.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "databank/rewrite.h"
#include "databank/text.h"
#include "interface/log.h"
#include "interface/paths.h"
#include "interface/state.h"
#include "log/log_line.h"
#include "platform/append_file.h"
#include "platform/block_sizes.h"
#include "platform/claim_file.h"
#include "platform/clock.h"
#include "platform/failure.h"
#include "platform/file_info.h"
#include "platform/file_lock.h"
#include "platform/file_names.h"
#include "platform/host_defaults.h"
#include "platform/line_reader.h"
#include "platform/staged_file.h"

namespace File {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kHeader = "--- Entry by BXQ Default on ";

bool IsBoundary(std::string_view line) {
  return line.starts_with("---");
}

// A file number as the log lines show it: decimal with a leading space.
std::string FileNumberText(int number) {
  std::string shown = " ";
  shown += text::Decimal(number);
  return shown;
}

void LogUse(std::string_view message) {
  if (!state().InterfaceLogOn) return;
  WriteOwnLog("BXQ_use.log", message, state().InterfaceLogFailing);
}

// The text of an entry as ReadEntry reads it: a line, CR LF.
void AddLine(platform::LineReader& in, std::string_view line, std::string& entry) {
  entry.append(line);
  in.TakeRest(entry);
  entry += kLineEnd;
}

// Streams the line and the rest of the file after it to out, each line
// with CR LF; a long line is known by its first part and never held whole.
void CopyRest(platform::LineReader& in, std::string_view line, platform::StagedFile& out) {
  std::string block;
  do {
    if (line.size() >= platform::kWriteBlockBytes) {
      out.Write(block);
      block.clear();
      out.Write(line);
      in.RestOfLine([&out](std::string_view piece) { out.Write(piece); });
      out.Write(kLineEnd);
      continue;
    }
    block.append(line);
    block += kLineEnd;
    if (block.size() >= platform::kWriteBlockBytes) {
      out.Write(block);
      block.clear();
    }
  } while (in.Next(line));
  out.Write(block);
}

// Writes the lines of in from the boundary line that begins its entry after
// the first count on to out: the first count entries and anything in front
// of them are dropped. taken, when given, receives the text of each entry
// dropped as ReadEntry reads it. Returns how many entries were dropped.
size_t SplitOffEntries(platform::LineReader& in, platform::StagedFile& out, size_t count,
                       std::vector<std::string>* taken) {
  if (taken) taken->clear();  // a copy made again starts afresh
  std::string_view line;
  size_t boundaries = 0;
  bool anyLine = false;
  in.HoldAtMost(platform::kHeldLineBytes);
  while (in.Next(line)) {
    anyLine = true;
    const bool boundary = IsBoundary(line);
    if (boundary && ++boundaries > count) {
      CopyRest(in, line, out);
      break;
    }
    if (!taken) continue;
    const size_t entry = boundaries == 0 ? 0 : boundaries - 1;
    if (taken->size() <= entry) taken->resize(entry + 1);
    if (!boundary) AddLine(in, line, (*taken)[entry]);
  }
  const size_t dropped = anyLine ? std::clamp<size_t>(boundaries, 1, count) : 0;
  if (taken) taken->resize(dropped);
  return dropped;
}

// The lines of in up to its second boundary line, each with CR LF, the
// first boundary line left out. Only these lines are held; a long boundary
// line is known by its first part.
std::string FirstEntry(platform::LineReader& in) {
  std::string entry;
  bool metBoundary = false;
  std::string_view line;
  in.HoldAtMost(platform::kHeldLineBytes);
  while (in.Next(line)) {
    if (IsBoundary(line)) {
      if (metBoundary) break;
      metBoundary = true;
      continue;
    }
    AddLine(in, line, entry);
  }
  return entry;
}

// The lock of the file that holds the name now, made empty first when
// create is set and the file is missing; created tells whether it was.
platform::FileLock LockEntryFile(const std::string& path, bool create, bool* created = nullptr) {
  for (;;) {
    platform::FileLock lock = platform::LockCurrentFile(path);
    if (lock.held()) return lock;
    if (!create) platform::FailHost("open for reading", path, platform::HostError::kNotFound);
    platform::AppendFile made(path);
    made.Close();
    if (created) *created = true;
  }
}

// Takes over the rewritten file's lock. Told of a replacement to come (no
// lock yet), it gives up the present file's lock first where the host cannot
// rename over an open file, as the databank lock does (databank/lock.cpp).
std::function<void(platform::FileLock)> Adopter(platform::FileLock& present,
                                                platform::FileLock& rewritten) {
  return [&](platform::FileLock fresh) {
    if (!fresh.held() && !platform::RenamesOverOpenFiles()) present = platform::FileLock();
    rewritten = std::move(fresh);
  };
}

// The header line and the text, in one piece.
std::string EntryBlock(std::string_view entry) {
  std::string block(kHeader);
  block += Log::TimeStamp();
  block += kLineEnd;
  block += entry;
  block += kLineEnd;
  return block;
}

// Removes the file this call made when it is still the empty file under the
// name: a write that failed leaves no file that was not there before. Done
// under the lock, so no peer has written to it; a failure to remove it is
// passed over, as the write's own failure is what the caller hears of.
void RemoveIfMadeEmpty(const std::string& path, const platform::FileLock& lock) noexcept {
  try {
    platform::FileInfo now = platform::Stat(path);
    if (now.length == 0 && now.device == lock.device() && now.inode == lock.inode())
      platform::DeleteFile(path);
  } catch (...) {
  }
}

// Appends the block to the interface file, under its lock: the entry goes
// into the file that a deleter leaves under the name, never into one it is
// about to replace.
void AppendBlock(const std::string& path, std::string_view block, int& fileNumber) {
  bool created = false;
  platform::FileLock lock = LockEntryFile(path, true, &created);
  try {
    platform::FileLock rewritten;
    Data::AppendWhole(path, block, Adopter(lock, rewritten), &fileNumber);
  } catch (...) {
    if (created) RemoveIfMadeEmpty(path, lock);
    throw;
  }
}

// What a removal of top entries did, for its log lines.
struct Removal {
  std::string swap;
  int former = 0;  // the file number under which the former content was read
  int fresh = 0;   // the new file's
};

// Removes the first count entries of the interface file at path in one
// rewrite under its lock; taken, when given, receives their texts. False
// when the file is empty: nothing is done.
bool RemoveTopEntries(const std::string& path, size_t count, std::vector<std::string>* taken,
                      const BeforeRemoval& beforeRemoval, Removal& removal) {
  Data::RewriteFileNumbers numbers;
  platform::FileLock lock = LockEntryFile(path, false);
  // Also from an empty file: a deleter killed as it emptied the file left
  // its swap file behind.
  ReclaimInterfaceSwapFiles(path);
  if (lock.info().length == 0) return false;
  // Peers of the family that take no lock see a swap file while the file
  // is rewritten, as they expect; a name found free may be taken before
  // the swap file is made, and then another is drawn.
  auto swapName = [&] { return removal.swap = InterfaceSwapName(path); };
  platform::FileLock rewritten;
  Data::RewriteFile(
      path, &lock, swapName,
      [&](const platform::FileLock* present, platform::StagedFile& fresh,
          Data::RewriteFileNumbers& counted) {
        std::unique_ptr<platform::LineReader> in = Data::ReadPresent(path, present);
        counted.presentFile = in->fileNumber();
        SplitOffEntries(*in, fresh, count, taken);
        if (beforeRemoval) beforeRemoval(*taken);
      },
      Adopter(lock, rewritten), &numbers);
  // The former content and the new file are open together and hold the two
  // lowest free numbers; the former content, read first, takes the lower.
  removal.former = std::min(numbers.newFile, numbers.presentFile);
  removal.fresh = std::max(numbers.newFile, numbers.presentFile);
  return true;
}

std::string DeletedLine(const std::string& path, const Removal& removal) {
  return "Deleted top entry from " + path + "," + FileNumberText(removal.former) + ", swap " +
         removal.swap + "," + FileNumberText(removal.fresh);
}

}  // namespace

void WriteEntry(std::string& name, std::string_view entry) {
  platform::OperationScope operation("WriteEntry");
  if (text::TrimView(entry).empty() || text::TrimView(name).empty()) return;
  name = ResolveInterfacePath(name);
  // Header and text in one piece, whole or not at all: peers that read
  // without the lock never find a header whose text is still to come. Made
  // before the file is touched, so a text too large for memory leaves none.
  const std::string block = EntryBlock(entry);
  int fileNumber = 0;
  AppendBlock(name, block, fileNumber);
  if (!state().InterfaceLogOn) return;
  std::string message = "Wrote down (" + name + "," + FileNumberText(fileNumber) + "):";
  message += kLineEnd;
  message += " ";
  message += kHeader;
  message += Log::TimeStamp();
  message += "| ";
  message += entry;
  LogUse(message);
}

std::string ReadEntry(std::string& name) {
  platform::OperationScope operation("ReadEntry");
  if (text::TrimView(name).empty()) return "";
  name = ResolveInterfacePath(name);
  std::string result;
  int fileNumber;
  {
    // Under the lock an entry that is being appended is never read in part.
    platform::FileLock lock = LockEntryFile(name, false);
    if (lock.info().length == 0) return "";
    platform::LineReader in(lock, name);
    fileNumber = in.fileNumber();
    platform::NamingMemory("read", name, [&] { result = FirstEntry(in); });
  }
  if (!result.empty())
    LogUse("Read (" + name + "," + FileNumberText(fileNumber) + "): [" + result + "]");
  return result;
}

void DeleteTopEntry(std::string& name) {
  platform::OperationScope operation("DeleteTopEntry");
  Randomize(platform::SecondsSinceMidnight());
  name = ResolveInterfacePath(name);
  Removal removal;
  if (RemoveTopEntries(name, 1, nullptr, {}, removal)) LogUse(DeletedLine(name, removal));
}

std::vector<std::string> TakeEntries(std::string& name, size_t count,
                                     const BeforeRemoval& beforeRemoval) {
  platform::OperationScope operation("TakeEntries");
  std::vector<std::string> taken;
  if (text::TrimView(name).empty() || count == 0) return taken;
  Randomize(platform::SecondsSinceMidnight());
  name = ResolveInterfacePath(name);
  Removal removal;
  if (!RemoveTopEntries(name, count, &taken, beforeRemoval, removal)) return taken;
  // The lines of a read and a deletion of each entry in turn.
  const std::string deleted = DeletedLine(name, removal);
  for (const std::string& entry : taken) {
    if (!entry.empty())
      LogUse("Read (" + name + "," + FileNumberText(removal.former) + "): [" + entry + "]");
    LogUse(deleted);
  }
  return taken;
}

std::vector<std::string> TakeAllEntries(std::string& name, const BeforeRemoval& beforeRemoval) {
  return TakeEntries(name, SIZE_MAX, beforeRemoval);
}

}  // namespace File
