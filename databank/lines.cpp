#include "databank/lines.h"

#include <climits>
#include <string>

#include "databank/caches.h"
#include "databank/log.h"
#include "databank/paths.h"
#include "databank/state.h"
#include "platform/block_sizes.h"
#include "platform/failure.h"
#include "platform/file_system.h"
#include "platform/files.h"

namespace Data {
namespace {

struct LineScan {
  bool found = false;
  text::TextPair pair;
  int32_t lineCount = 0;  // valid when the scan reached the end of the file
  int fileNumber = 0;
};

int32_t NextLineNumber(int32_t j, std::string_view path) {
  if (j == INT32_MAX)
    platform::Fail("count lines", path, "the file has more lines than 2147483647");
  return j + 1;
}

// Reads up to line number (or to the end of the file when there is no such
// line with "="), counting lines by the line ends the reader finds.
LineScan ScanTo(const std::string& path, int32_t number) {
  LineScan scan;
  platform::LineReader reader(path);
  scan.fileNumber = reader.fileNumber();
  int32_t j = 0;
  bool lastEmpty = false;
  // Only the line asked for is held whole, however long the others are.
  reader.HoldAtMost(platform::kHeldLineBytes);
  std::string whole;
  std::string_view line;
  while (reader.Next(line)) {
    j = NextLineNumber(j, path);
    lastEmpty = line.empty();
    if (j != number) continue;
    if (reader.lineCut()) {
      whole.assign(line);
      reader.TakeRest(whole);
      line = whole;
    }
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    scan.found = true;
    scan.pair = {text::Trim(line.substr(0, eq)), text::Trim(line.substr(eq + 1))};
    return scan;
  }
  scan.lineCount = lastEmpty ? j - 1 : j;
  return scan;
}

void StoreLineCount(std::string_view databank, const FileSignature& signature, int32_t count) {
  state().caches.lineCount.Store({std::string(databank), signature, count});
}

}  // namespace

text::TextPair QueryByLineNumber(std::string_view databank, int32_t number) {
  platform::OperationScope operation("QueryByLineNumber");
  State& s = state();
  std::string path = ResolveDatabankPath(databank);
  if (path.empty() || path.back() == '\\') return {};
  // Before the look whose signature the caches keep.
  const int64_t lookedAt = platform::LookTime();
  platform::FileInfo info = platform::Stat(path);
  platform::RefuseSpecialFile(info, "open for reading", path);
  if (!info.IsFile() || info.length == 0) return {};
  // Taken before reading: a file changed while it is read then leaves a
  // cache entry that never matches, instead of one that is trusted.
  const FileSignature signature = SignatureOf(info);
  if (!s.CachingOff) {
    if (const LineSlot* slot = s.caches.line.Find([&](const LineSlot& each) {
          return each.databank == databank && each.signature.Vouches(signature) &&
                 each.number == number;
        })) {
      if (s.DatabankLogOn) {
        LogDatabank(databank, " Query by linenumber [" + std::to_string(number) +
                                  "] ==>> DeCached [" + slot->entry.first + " = " +
                                  slot->entry.second + "]");
      }
      return slot->entry;
    }
  }
  LineScan scan = platform::NamingMemory("read", path, [&] { return ScanTo(path, number); });
  if (!s.CachingOff) {
    const FileSignature kept = KeptSignature(path, info, lookedAt);
    if (!scan.found) StoreLineCount(databank, kept, scan.lineCount);
    s.caches.line.Store({std::string(databank), kept, number, scan.pair});
  }
  if (s.DatabankLogOn) {
    LogDatabank(databank, scan.fileNumber,
                " QueryByLineNumber [" + std::to_string(number) + "] ==>> [" + scan.pair.first +
                    "=" + scan.pair.second + "]");
  }
  return scan.pair;
}

int32_t LineCount(std::string_view databank) {
  platform::OperationScope operation("LineCount");
  State& s = state();
  std::string path = ResolveDatabankPath(databank);
  const int64_t lookedAt = platform::LookTime();
  platform::FileInfo info = platform::Stat(path);
  platform::RefuseSpecialFile(info, "take the length", path);
  if (!info.IsFile())
    platform::Fail("take the length", path, info.exists() ? "Is a directory" : "File not found");
  if (info.length == 0) return 0;
  const FileSignature signature = SignatureOf(info);
  if (!s.CachingOff) {
    if (const LineCountSlot* slot = s.caches.lineCount.Find([&](const LineCountSlot& each) {
          return each.databank == databank && each.signature.Vouches(signature);
        }))
      return slot->count;
  }
  // No line number is 0, so the scan reads to the end of the file.
  LineScan scan = ScanTo(path, 0);
  if (!s.CachingOff) StoreLineCount(databank, KeptSignature(path, info, lookedAt), scan.lineCount);
  if (s.DatabankLogOn) {
    LogDatabank(databank, scan.fileNumber,
                "(number of lines) ==>> [" + std::to_string(scan.lineCount) + "]");
  }
  return scan.lineCount;
}

}  // namespace Data
