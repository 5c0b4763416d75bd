#include "interface/entries.h"

#include <cerrno>
#include <utility>

#include "databank/text.h"
#include "interface/paths.h"
#include "interface/state.h"
#include "log/log_line.h"
#include "log/writers.h"
#include "platform/block_sizes.h"
#include "platform/clock.h"
#include "platform/failure.h"
#include "platform/file_lock.h"
#include "platform/files.h"
#include "platform/staged_file.h"

namespace File {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kHeader = "--- Entry by BXQ Default on ";

bool IsBoundary(std::string_view line) {
  return line.starts_with("---");
}

// A file number as the log lines show it: decimal with a leading space.
std::string Channel(int number) {
  std::string channel = " ";
  channel += text::Decimal(number);
  return channel;
}

void LogUse(std::string_view message) {
  if (!state().InterfaceLogOn) return;
  std::string log = "BXQ_use.log";
  WriteLog(log, message);
}

// Writes the lines of in from its second boundary line on to out, each with
// CR LF: the first entry and anything in front of it are dropped.
void CopyAllButTheFirstEntry(platform::LineReader& in, platform::StagedFile& out) {
  std::string block;
  std::string_view line;
  int boundaries = 0;
  while (in.Next(line)) {
    if (boundaries < 2 && IsBoundary(line)) ++boundaries;
    if (boundaries < 2) continue;
    block.append(line);
    block += kLineEnd;
    if (block.size() >= platform::kWriteBlockBytes) {
      out.Write(block);
      block.clear();
    }
  }
  out.Write(block);
}

// The lock of the file that holds the name now. A deleter may replace the
// file while we wait; then the lock is taken again on its successor.
platform::FileLock LockEntryFile(const std::string& path, bool create) {
  for (;;) {
    platform::FileLock lock = platform::LockFile(path);
    if (!lock.held()) {
      if (!create) platform::FailErrno("open for reading", path, ENOENT);
      platform::AppendFile made(path);
      made.Close();
      continue;
    }
    if (platform::NamesLockedFile(path, lock)) return lock;
  }
}

void DeleteQuietly(const std::string& path) {
  try {
    if (platform::FileExists(path)) platform::DeleteFile(path);
  } catch (...) {
  }
}

}  // namespace

void WriteEntry(std::string& name, std::string_view entry) {
  platform::OperationScope operation("WriteEntry");
  if (text::TrimView(entry).empty() || text::TrimView(name).empty()) return;
  name = ResolveInterfacePath(name);
  int channel;
  {
    // Held while appending, so the entry goes into the file that a deleter
    // leaves under the name, never into one it is about to replace.
    platform::FileLock lock = LockEntryFile(name, true);
    platform::AppendFile file(name);
    // Header and text in one write: peers that read without the lock do not
    // find a header whose text is still to come.
    std::string block(kHeader);
    block += Log::TimeStamp();
    block += kLineEnd;
    block += entry;
    block += kLineEnd;
    file.Write(block);
    file.Close();
    channel = file.number();
  }
  if (!state().InterfaceLogOn) return;
  std::string message = "Wrote down (" + name + "," + Channel(channel) + "):";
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
  int channel;
  {
    // Under the lock an entry that is being appended is never read in part.
    platform::FileLock lock = LockEntryFile(name, false);
    if (platform::Stat(name).length == 0) return "";
    platform::LineReader in(name);
    channel = in.number();
    bool metBoundary = false;
    std::string_view line;
    while (in.Next(line)) {
      if (IsBoundary(line)) {
        if (metBoundary) break;
        metBoundary = true;
        continue;
      }
      result.append(line);
      result += kLineEnd;
    }
  }
  if (!result.empty()) LogUse("Read (" + name + "," + Channel(channel) + "): [" + result + "]");
  return result;
}

void DeleteTopEntry(std::string& name) {
  platform::OperationScope operation("DeleteTopEntry");
  Randomize(platform::SecondsSinceMidnight());
  name = ResolveInterfacePath(name);
  std::string swap;
  std::pair<int, int> channels;
  {
    platform::FileLock lock = LockEntryFile(name, false);
    if (platform::Stat(name).length == 0) return;
    // Peers of the family that take no lock see the swap file with the former
    // content, as they expect while an interface file is rebuilt. A name
    // found free may be taken before we create it: then draw another.
    do {
      swap = InterfaceSwapName(name);
    } while (!platform::LinkOrCopyIfAbsent(name, swap));
    // The remaining entries are written beside the file and replace it in one
    // step: the file never goes missing, and on a failure it keeps them all.
    try {
      platform::LineReader in(swap);
      platform::StagedFile out(name);
      channels = {in.number(), out.number()};
      CopyAllButTheFirstEntry(in, out);
      out.Replace();
    } catch (...) {
      DeleteQuietly(swap);
      throw;
    }
    platform::DeleteFile(swap);
  }
  LogUse("Deleted top entry from " + name + "," + Channel(channels.first) + ", swap " + swap + "," +
         Channel(channels.second));
}

}  // namespace File
