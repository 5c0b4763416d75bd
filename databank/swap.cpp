#include "databank/swap.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "databank/log.h"
#include "databank/paths.h"
#include "databank/state.h"
#include "platform/claim_file.h"
#include "platform/clock.h"
#include "platform/failure.h"
#include "platform/file_names.h"
#include "platform/private_folder.h"
#include "platform/shared_folder.h"

namespace Data {
namespace {

// The folder part: the last folder name written in the databank name, where
// "/" separates folders as "\" does.
std::string FolderPart(std::string_view databank) {
  constexpr std::string_view kSeparators = "\\/";
  if (databank == "C:\\FileLoc") return "Root";
  size_t last = databank.find_last_of(kSeparators);
  if (last == std::string_view::npos) return "Root";
  std::string_view before = databank.substr(0, last);
  size_t previous = before.find_last_of(kSeparators);
  std::string part(previous == std::string_view::npos ? before : before.substr(previous + 1));
  // A databank in a drive's root would give "C:", which no file name may hold.
  if (part.size() == 2 && part[1] == ':') part.pop_back();
  return part.empty() ? "Root" : part;
}

// Where a timed-out swap file is kept: it may hold the only whole copy of a
// databank whose writer died in the middle of a rebuild. Nobody waits for
// that name, so where other users may write it goes into this user's own
// folder, out of their reach.
std::string RecoveryName(const std::string& swap) {
  platform::LocalTime now = platform::Now();
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", now.year, now.month, now.day,
                now.hour, now.minute, now.second);
  const size_t slash = swap.rfind('\\');
  std::string base = platform::PrivateFolderIn(swap.substr(0, slash)) +
                     swap.substr(slash, swap.size() - 4 - slash) + ".recovered-" + stamp;
  std::string candidate = base + ".TMP";
  for (int n = 2; platform::NameTaken(candidate); ++n)
    candidate = base + "-" + std::to_string(n) + ".TMP";
  return candidate;
}

// Clears a peer's swap file that timed out; returns what the time-out line
// says.
std::string ClearTimedOut(const std::string& swap) {
  // Where other users may write, a link or another user's file is theirs:
  // it is neither moved nor removed, and the write fails, saying so.
  platform::RefuseForeignName(swap, "clear swap file");
  if (platform::Stat(swap).links > 1) {
    platform::DeleteFile(swap);
    return "File removed.";
  }
  std::string recovery = RecoveryName(swap);
  platform::RenameFile(swap, recovery);
  return "File moved to [" + recovery + "].";
}

}  // namespace

std::string SwapName(std::string_view databank) {
  return state().TempDir + "\\DSP." + FolderPart(databank) + "." +
         platform::StoredFileName(databank) + ".TMP";
}

namespace {

// The wait for one swap name: a waiting line about once a second, and the
// time-out of a peer's swap file.
class SwapWait {
 public:
  explicit SwapWait(std::string swap) : swap_(std::move(swap)) {}

  // One look at the swap name; false once nobody holds it.
  bool Holds() {
    const platform::Claimant holder = platform::CheckClaim(swap_);
    if (holder == platform::Claimant::kNobody) return false;
    if (holder == platform::Claimant::kLeftBehind) {
      WriteDatabankLog("!!! Swap conflict [" + swap_ +
                       "] Left by a writer that has ended. File removed.");
      return true;
    }
    const float now = platform::SecondsSinceMidnight();
    if (!seen_) {
      seen_ = true;
      start_ = now;
    }
    // The first sighting always logs, even just after midnight.
    if (lastMessage_.SinceMark(now) > 1.0f) {
      if (state().DatabankLogOn) WriteDatabankLog("!!! Swap conflict [" + swap_ + "] Waiting...");
      lastMessage_.Mark(now);
    }
    // A writer of this system that holds the swap file is at work and frees
    // it when done or dead; only a peer's swap file can be left for ever.
    if (holder == platform::Claimant::kOther &&
        platform::SecondsBetween(start_, now) > kSwapTimeoutSeconds) {
      WriteDatabankLog("!!! Swap conflict [" + swap_ + "] TIMEOUT. " + ClearTimedOut(swap_));
      // A swap file that appears after this one is another writer's: it
      // gets its own full wait.
      seen_ = false;
      return true;
    }
    platform::SleepSeconds(kSwapPollSeconds);
    return true;
  }

 private:
  std::string swap_;
  bool seen_ = false;
  float start_ = 0;
  platform::SecondMark lastMessage_;
};

}  // namespace

std::string WaitForSwap(std::string_view databank) {
  platform::OperationScope operation("AllocateSwap");
  // A swap name lies in the temporary folder that the set-up chooses.
  EnsureDataAccess();
  std::string swap = SwapName(databank);
  SwapWait wait(swap);
  while (wait.Holds()) {
  }
  return swap;
}

void LogSwapAllocated(std::string_view databank, const std::string& swap) {
  if (state().DatabankLogOn)
    LogDatabank("[" + std::string(databank) + "]", " ==>> allocated swap [" + swap + "]");
}

std::string AllocateSwap(std::string_view databank) {
  std::string swap = WaitForSwap(databank);
  LogSwapAllocated(databank, swap);
  return swap;
}

std::function<std::string()> SwapNamerFrom(std::string allocated, std::string_view databank) {
  return [allocated = std::move(allocated), databank = std::string(databank)]() mutable {
    if (!allocated.empty()) return std::exchange(allocated, std::string());
    return AllocateSwap(databank);
  };
}

}  // namespace Data
