#include "status/compaction.h"

#include <set>
#include <string_view>

#include "databank/paths.h"
#include "databank/rebuild.h"
#include "databank/swap.h"
#include "databank/text.h"
#include "platform/clock.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "status/module.h"
#include "status/state.h"

namespace STATUS {
namespace {

// Thrown from inside a rebuild to abandon it; the rebuild leaves the databank
// untouched and frees the swap name.
struct ContentChanged {};

struct Snapshot {
  platform::FileInfo info;
  std::vector<std::string> lines;
  std::string text;  // the lines, each ended by CR LF
};

bool SameVersion(const platform::FileInfo& a, const platform::FileInfo& b) {
  return a.exists == b.exists && a.length == b.length && a.modifiedNs == b.modifiedNs &&
         a.inode == b.inode && a.device == b.device;
}

// The file's lines, read while it did not change; false when it changed.
bool TakeSnapshot(const std::string& path, Snapshot& snapshot) {
  snapshot = {};
  snapshot.info = platform::Stat(path);
  if (!snapshot.info.IsFile()) return true;
  {
    platform::LineReader reader(path);
    std::string_view line;
    while (reader.Next(line)) {
      snapshot.lines.emplace_back(line);
      snapshot.text.append(line);
      snapshot.text += "\r\n";
    }
  }
  return SameVersion(snapshot.info, platform::Stat(path));
}

}  // namespace

std::string CompactLines(const std::vector<std::string>& lines) {
  std::string compact;
  std::set<std::string> seen;
  for (const std::string& line : lines) {
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = text::Trim(std::string_view(line).substr(0, eq));
    if (key.empty() || !seen.insert(text::Upper(key)).second) continue;
    // A first line with an empty value makes the key read as absent.
    std::string value = text::Trim(std::string_view(line).substr(eq + 1));
    if (value.empty()) continue;
    compact += key + "=" + value + "\r\n";
  }
  return compact;
}

CompactionResult CompactStatusDatabank() {
  platform::OperationScope operation("CompactStatusDatabank");
  EnsureLocated();
  const std::string databank = state().StatusPath;
  const std::string path = Data::ResolveDatabankPath(databank);
  CompactionResult result;
  for (int attempt = 1; attempt <= kCompactionAttempts; ++attempt) {
    if (attempt > 1) platform::SleepSeconds(0.1);
    Snapshot snapshot;
    if (!TakeSnapshot(path, snapshot)) continue;
    result.before = result.after = snapshot.info.length;
    if (!snapshot.info.IsFile()) return result;
    std::string compact = CompactLines(snapshot.lines);
    if (compact == snapshot.text && compact.size() == snapshot.info.length) return result;

    std::string swap = Data::AllocateSwap(databank);
    size_t index = 0;
    bool versionChecked = false;
    auto keep = [&](std::string_view line) -> bool {
      // The file is held by the swap file now: it must still be the snapshot.
      if (!versionChecked) {
        versionChecked = true;
        if (!SameVersion(snapshot.info, platform::Stat(path))) throw ContentChanged{};
      }
      if (index >= snapshot.lines.size() || snapshot.lines[index] != line) throw ContentChanged{};
      ++index;
      return false;
    };
    std::string content = compact;
    if (content.size() >= 2) content.resize(content.size() - 2);  // the rebuild ends it
    try {
      Data::RebuildDatabank(path, swap, keep, content);
    } catch (const ContentChanged&) {
      continue;
    } catch (const platform::Failure&) {
      // Such as another writer's swap file, made between the allocation and
      // the rebuild: the databank is untouched, so the next attempt may pass.
      if (attempt == kCompactionAttempts) throw;
      continue;
    }
    result.after = platform::Stat(path).length;
    result.rebuilt = true;
    Log("Compacted STATUS databank from [" + std::to_string(result.before) + "] to [" +
        std::to_string(result.after) + "] bytes");
    return result;
  }
  platform::Fail("compact", databank, "the databank kept changing while it was compacted");
}

}  // namespace STATUS
