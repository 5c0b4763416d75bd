#include "databank/lines.h"

#include <algorithm>
#include <climits>
#include <string>

#include "databank/caches.h"
#include "databank/log.h"
#include "databank/paths.h"
#include "databank/state.h"
#include "platform/block_sizes.h"
#include "platform/failure.h"
#include "platform/file_info.h"
#include "platform/file_names.h"
#include "platform/file_system.h"
#include "platform/line_reader.h"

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

// The key and value of a long line, the value trimmed where it lies and
// handed over, so that it is held once; false when the line has no "=".
bool TakePair(std::string& line, text::TextPair& pair) {
  const size_t eq = line.find('=');
  if (eq == std::string::npos) return false;
  pair.first = text::Trim(std::string_view(line).substr(0, eq));
  line.erase(line.find_last_not_of(' ') + 1);
  line.erase(0, std::min(line.find_first_not_of(' ', eq + 1), line.size()));
  pair.second = std::move(line);
  return true;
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
      if (!TakePair(whole, scan.pair)) continue;
      scan.found = true;
      return scan;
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

void StoreLine(std::string_view databank, const FileSignature& signature, int32_t number,
               const text::TextPair& entry) {
  Ring<LineSlot>& ring = state().caches.line;
  // A value too large for the caches leaves its slot empty (caches.h).
  if (entry.second.size() > kMostCachedValueBytes) {
    ring.Store({});
    return;
  }
  ring.Store({std::string(databank), signature, number, entry});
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
  platform::RefuseNotRegular(info, "open for reading", path);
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
    StoreLine(databank, kept, number, scan.pair);
  }
  if (s.DatabankLogOn) {
    LogDatabank(databank, scan.fileNumber,
                " QueryByLineNumber [" + std::to_string(number) + "] ==>> [" + scan.pair.first +
                    "=" + scan.pair.second + "]");
  }
  return std::move(scan.pair);
}

int32_t LineCount(std::string_view databank) {
  platform::OperationScope operation("LineCount");
  State& s = state();
  std::string path = ResolveDatabankPath(databank);
  const int64_t lookedAt = platform::LookTime();
  platform::FileInfo info = platform::Stat(path);
  platform::RefuseSpecialFile(info, "take the length", path);
  if (!info.exists()) platform::FailNotFound("take the length", path);
  if (!info.IsFile()) platform::Fail("take the length", path, "Is a directory");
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
