#include "status/compaction.h"

#include <memory>
#include <set>
#include <string_view>

#include "databank/lock.h"
#include "databank/paths.h"
#include "databank/rewrite.h"
#include "databank/swap.h"
#include "databank/text.h"
#include "platform/clock.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "status/module.h"
#include "status/state.h"

namespace STATUS {
namespace {

// The file's lines as they stand, read through the lock's open when it has one.
std::vector<std::string> LinesOf(const std::string& path, const platform::FileLock* present) {
  std::vector<std::string> lines;
  std::unique_ptr<platform::LineReader> reader = Data::ReadPresent(path, present);
  std::string_view line;
  while (reader->Next(line)) lines.emplace_back(line);
  return lines;
}

// The lines each ended by CR LF, as the file holds them once compact.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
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
  // Under the databank's lock no writer of this system changes the file
  // between the reading and the replacing; the rewrite copies again when a
  // program that takes no lock did.
  Data::DatabankLock lock(path);
  if (!lock.exists()) return result;
  result.before = result.after =
      lock.file() ? lock.file()->info().length : platform::Stat(path).length;
  std::vector<std::string> lines = LinesOf(path, lock.file());
  std::string compact = CompactLines(lines);
  if (compact == Joined(lines) && compact.size() == result.before) return result;

  std::string swap = Data::AllocateSwap(databank);
  Data::RewriteFile(
      path, lock.file(), Data::SwapNamerFrom(swap, databank),
      [&](const platform::FileLock* present, platform::StagedFile& fresh,
          Data::RewriteFileNumbers&) { fresh.Write(CompactLines(LinesOf(path, present))); },
      lock.Adopter());
  result.after = lock.Written().length;
  result.rebuilt = true;
  Log("Compacted STATUS databank from [" + std::to_string(result.before) + "] to [" +
      std::to_string(result.after) + "] bytes");
  return result;
}

}  // namespace STATUS
