#include "interface/entries.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>
#include <utility>

#include "databank/rewrite.h"
#include "databank/text.h"
#include "interface/log.h"
#include "interface/paths.h"
#include "interface/state.h"
#include "log/log_line.h"
#include "platform/block_sizes.h"
#include "platform/claim_file.h"
#include "platform/clock.h"
#include "platform/failure.h"
#include "platform/file_lock.h"
#include "platform/files.h"
#include "platform/host_defaults.h"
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

// Writes the lines of in from its second boundary line on to out, each with
// CR LF: the first entry and anything in front of it are dropped.
void CopyAllButTheFirstEntry(platform::LineReader& in, platform::StagedFile& out) {
  std::string block;
  std::string_view line;
  int boundaries = 0;
  // A long line is known by its first part and streamed, never held whole.
  in.HoldAtMost(platform::kHeldLineBytes);
  while (in.Next(line)) {
    if (boundaries < 2 && IsBoundary(line)) ++boundaries;
    if (boundaries < 2) continue;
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
  }
  out.Write(block);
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
    entry.append(line);
    in.TakeRest(entry);
    entry += kLineEnd;
  }
  return entry;
}

// The lock of the file that holds the name now, made empty first when
// create is set and the file is missing.
platform::FileLock LockEntryFile(const std::string& path, bool create) {
  for (;;) {
    platform::FileLock lock = platform::LockCurrentFile(path);
    if (lock.held()) return lock;
    if (!create) platform::FailErrno("open for reading", path, ENOENT);
    platform::AppendFile made(path);
    made.Close();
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

}  // namespace

void WriteEntry(std::string& name, std::string_view entry) {
  platform::OperationScope operation("WriteEntry");
  if (text::TrimView(entry).empty() || text::TrimView(name).empty()) return;
  name = ResolveInterfacePath(name);
  int fileNumber = 0;
  {
    // Held while appending, so the entry goes into the file that a deleter
    // leaves under the name, never into one it is about to replace.
    platform::FileLock lock = LockEntryFile(name, true);
    // Header and text in one piece, whole or not at all: peers that read
    // without the lock never find a header whose text is still to come.
    std::string block(kHeader);
    block += Log::TimeStamp();
    block += kLineEnd;
    block += entry;
    block += kLineEnd;
    platform::FileLock rewritten;
    Data::AppendWhole(name, block, Adopter(lock, rewritten), &fileNumber);
  }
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
  std::string swap;
  Data::RewriteFileNumbers numbers;
  {
    platform::FileLock lock = LockEntryFile(name, false);
    if (lock.info().length == 0) return;
    ReclaimInterfaceSwapFiles(name);
    // Peers of the family that take no lock see a swap file while the file
    // is rewritten, as they expect; a name found free may be taken before
    // the swap file is made, and then another is drawn.
    auto swapName = [&] { return swap = InterfaceSwapName(name); };
    const std::string path = name;
    platform::FileLock rewritten;
    Data::RewriteFile(
        name, &lock, swapName,
        [&path](const platform::FileLock* present, platform::StagedFile& fresh,
                Data::RewriteFileNumbers& counted) {
          std::unique_ptr<platform::LineReader> in = Data::ReadPresent(path, present);
          counted.presentFile = in->fileNumber();
          CopyAllButTheFirstEntry(*in, fresh);
        },
        Adopter(lock, rewritten), &numbers);
  }
  // The former content and the new file are open together and hold the two
  // lowest free numbers; the former content, read first, takes the lower.
  const int former = std::min(numbers.newFile, numbers.presentFile);
  const int fresh = std::max(numbers.newFile, numbers.presentFile);
  LogUse("Deleted top entry from " + name + "," + FileNumberText(former) + ", swap " + swap + "," +
         FileNumberText(fresh));
}

}  // namespace File
