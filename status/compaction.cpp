#include "status/compaction.h"

#include <memory>
#include <string_view>

#include "databank/lock.h"
#include "databank/paths.h"
#include "databank/rewrite.h"
#include "databank/swap.h"
#include "databank/text.h"
#include "platform/block_sizes.h"
#include "platform/clock.h"
#include "platform/failure.h"
#include "platform/file_names.h"
#include "platform/line_reader.h"
#include "platform/staged_file.h"
#include "status/compact_lines.h"
#include "status/module.h"
#include "status/state.h"

namespace STATUS {
namespace {

// Writes the compact form of the lines in to fresh, a block at a time.
void WriteCompact(platform::LineReader& in, platform::StagedFile& fresh) {
  std::string block;
  LineCompactor compactor([&](std::string_view piece) {
    block.append(piece);
    if (block.size() < platform::kWriteBlockBytes) return;
    fresh.Write(block);
    block.clear();
  });
  compactor.TakeAll(in);
  fresh.Write(block);
}

}  // namespace

std::string CompactLines(const std::vector<std::string>& lines) {
  std::string compact;
  LineCompactor compactor([&compact](std::string_view piece) { compact.append(piece); });
  for (const std::string& line : lines) compactor.Take(line, nullptr);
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
  // Counted first: a file that is compact already is not rewritten.
  uint64_t compactBytes = 0;
  LineCompactor counter([&compactBytes](std::string_view piece) { compactBytes += piece.size(); });
  if (counter.TakeAll(*Data::ReadPresent(path, lock.file())) && compactBytes == result.before)
    return result;

  std::string swap = Data::AllocateSwap(databank);
  Data::RewriteFile(
      path, lock.file(), Data::SwapNamerFrom(swap, databank),
      [&](const platform::FileLock* present, platform::StagedFile& fresh,
          Data::RewriteFileNumbers&) { WriteCompact(*Data::ReadPresent(path, present), fresh); },
      lock.Adopter());
  result.after = lock.Written().length;
  result.rebuilt = true;
  Log("Compacted STATUS databank from [" + std::to_string(result.before) + "] to [" +
      std::to_string(result.after) + "] bytes");
  return result;
}

}  // namespace STATUS
