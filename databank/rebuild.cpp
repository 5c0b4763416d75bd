#include "databank/rebuild.h"

#include "platform/block_sizes.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "platform/staged_file.h"

namespace Data {
namespace {

// Each retry waits in AllocateSwap first, so this bound is only reached when
// other writers keep taking the swap name.
constexpr int kSwapAttempts = 100;

std::function<void(RebuildStep)>& Hook() {
  static std::function<void(RebuildStep)> hook;
  return hook;
}

void Reached(RebuildStep step) {
  if (Hook()) Hook()(step);
}

// Creates the swap file as a second name (or a copy) of the databank.
std::string TakeSwap(const std::string& path, std::string swap,
                     const std::function<std::string()>& reallocate) {
  for (int attempt = 1;; ++attempt) {
    if (platform::LinkOrCopyIfAbsent(path, swap)) return swap;
    if (!reallocate || attempt >= kSwapAttempts)
      platform::Fail("create swap file", swap, "File exists");
    swap = reallocate();
  }
}

}  // namespace

RebuildNumbers RebuildDatabank(const std::string& path, std::string swap,
                               const std::function<bool(std::string_view)>& keep,
                               std::string_view lastLine,
                               const std::function<std::string()>& reallocate) {
  RebuildNumbers numbers;
  DatabankLock* lock = DatabankLock::HeldFor(path);
  swap = TakeSwap(path, std::move(swap), reallocate);
  Reached(RebuildStep::kSwapCreated);
  try {
    platform::StagedFile fresh(path);
    platform::LineReader in(swap);
    numbers.serial = fresh.number();
    numbers.swapSerial = in.number();
    Reached(RebuildStep::kNewFileCreated);
    std::string block;
    std::string_view line;
    while (in.Next(line)) {
      if (!keep(line)) continue;
      block.append(line);
      block += "\r\n";
      if (block.size() >= platform::kWriteBlockBytes) {
        fresh.Write(block);
        block.clear();
      }
    }
    if (!lastLine.empty()) {
      block.append(lastLine);
      block += "\r\n";
    }
    fresh.Write(block);
    fresh.Close();
    Reached(RebuildStep::kNewFileWritten);
    if (lock) lock->Adopt(fresh.Lock());
    fresh.Replace();
    Reached(RebuildStep::kReplaced);
  } catch (...) {
    // The databank is as it was; free the swap name for the next writer.
    try {
      platform::DeleteFile(swap);
    } catch (...) {
    }
    throw;
  }
  platform::DeleteFile(swap);
  Reached(RebuildStep::kSwapDeleted);
  return numbers;
}

bool CreateDatabankFile(const std::string& path, std::string_view text, DatabankLock& lock) {
  platform::StagedFile fresh(path);
  fresh.Write(text);
  fresh.Close();
  platform::FileLock own = fresh.Lock();
  if (!fresh.PlaceIfAbsent()) return false;
  lock.Adopt(std::move(own));
  return true;
}

void SetRebuildHook(std::function<void(RebuildStep)> hook) {
  Hook() = std::move(hook);
}

}  // namespace Data
