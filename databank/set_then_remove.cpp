// A Set followed by the removal of another key, written in one rewrite of the
// databank: Set's decision for its key is taken on the locked file as Set
// takes it (skip, append, in place or rebuild), and the removal's rewrite
// carries it out, so the file goes from before both to after both in one
// rename. The log lines are those the two calls write one after the other;
// they follow the rewrite, which gives the file numbers they show.
#include <functional>

#include "databank/lock.h"
#include "databank/paths.h"
#include "databank/rewrite.h"
#include "databank/set.h"
#include "databank/set_steps.h"
#include "databank/swap.h"
#include "databank/text.h"
#include "platform/failure.h"
#include "platform/file_info.h"
#include "platform/file_names.h"
#include "platform/file_system.h"

namespace Data {
namespace {

using text::TrimView;

// How the rewrite carries Set's write.
enum class Carried { kNothing, kAppend, kInPlace, kRebuild };

struct Plan {
  Carried how = Carried::kNothing;
  bool logged = true;  // false when the write cache answered: Set logs no more
  Outcome out;
};

// Set's decision for key and value on the locked file, as LockedWrite takes
// it; value is padded to the room as the in-place method pads it.
Plan Decide(const std::string& path, std::string_view key, std::string& value,
            const DatabankLock& lock) {
  Plan plan;
  MatchedLine match = ScanFor(path, key, lock);
  if (!match.found) {
    plan.out.methods = kAppending;
    plan.how = Carried::kAppend;
    return plan;
  }
  if (text::EqualsIgnoringCase(match.storedValue, TrimView(value))) {
    plan.out.methods = kAlreadyRecorded;
    return plan;
  }
  plan.out.methods = kOverwriting;
  if (value.size() > match.room) {
    plan.out.methods += kStandard;
    plan.how = Carried::kRebuild;
    return plan;
  }
  plan.out.methods += kInscribing;
  if (value.size() < match.room) {
    value.append(match.room - value.size(), ' ');
    plan.out.methods += "String enlarged (to " + std::to_string(match.room) + " bytes). ";
  }
  plan.out.inscribed = DifferingBytes(value, match.stored);
  plan.how = Carried::kInPlace;
  return plan;
}

// The present lines as the removal of removed keeps them, with Set's write
// carried out on them: the key's first line holding value in its room, or
// the key's lines dropped and its new line last, or its new line appended.
Fill CarryingFill(const std::string& path, std::string_view key, const std::string& value,
                  std::string_view removed, Carried how) {
  std::string newLine;
  if (how == Carried::kAppend) newLine = std::string(key) + "=" + value;
  if (how == Carried::kRebuild) newLine = text::Trim(key) + "=" + text::Trim(value);
  return [=, key = std::string(key), removed = std::string(removed)](
             const platform::FileLock* present, platform::StagedFile& fresh,
             RewriteFileNumbers& numbers) {
    bool inscribed = false;
    LineEdit edit = [&](std::string_view line, std::string& changed) {
      if (how == Carried::kInPlace && !inscribed && IsLineOfKey(line, key)) {
        changed = std::string(line.substr(0, line.find('=') + 1)) + value;
        line = changed;
        inscribed = true;
      }
      return KeptByRebuild(line, removed) && (how != Carried::kRebuild || KeptByRebuild(line, key));
    };
    CopyEditedLines(path, edit, newLine)(present, fresh, numbers);
  };
}

// Set's and RemoveEntry's log lines, as the two calls write them.
void LogBoth(std::string_view databank, std::string_view key, std::string_view value,
             std::string_view removed, Plan plan, const std::string& swap,
             const RewriteFileNumbers& numbers) {
  if (plan.how == Carried::kRebuild) {
    LogSwapAllocated(databank, swap);
    plan.out.newFileNumber = numbers.newFile;
    plan.out.presentFileNumber = numbers.presentFile;
  }
  if (plan.logged) LogSetLines(databank, key, value, plan.out);
  LogRemoveEntry(databank, removed);
  LogSwapAllocated(databank, swap);
  Outcome removal;
  removal.methods = std::string(kRemoving) + kStandard;
  removal.newFileNumber = numbers.newFile;
  removal.presentFileNumber = numbers.presentFile;
  LogSetLines(databank, removed, "", removal);
}

// The two calls one after the other, where Set would not write or the
// databank is missing: only one write, or none, is left to make.
void OneAfterTheOther(std::string_view databank, std::string_view key, std::string& value,
                      std::string_view removed) {
  Set(databank, key, value);
  RemoveEntry(databank, removed);
}

}  // namespace

void SetThenRemove(std::string_view databank, std::string_view key, std::string& value,
                   std::string_view removed) {
  const std::string path = ResolveDatabankPath(databank);
  if (TrimView(databank).empty() || TrimView(key).empty() || TrimView(value).empty() ||
      path.empty() || path.back() == '\\')
    return OneAfterTheOther(databank, key, value, removed);
  RefuseUnreadable(path, key, value);
  RefuseUnreadable(path, removed, "");
  const int64_t lookedAt = platform::LookTime();
  DatabankLock lock(path);
  if (!lock.exists()) return OneAfterTheOther(databank, key, value, removed);
  Plan plan;
  {
    platform::OperationScope operation("Set");
    plan.logged = !AnsweredByWriteCache(path, key, value);
    if (plan.logged) plan = Decide(path, key, value, lock);
  }
  platform::OperationScope operation("RemoveEntry");
  const std::string swap = WaitForSwap(databank);
  if (!platform::FileExists(path)) return OneAfterTheOther(databank, key, value, removed);
  RewriteFileNumbers numbers;
  RewriteFile(path, lock.file(), SwapNamerFrom(swap, databank),
              CarryingFill(path, key, value, removed, plan.how), lock.Adopter(), &numbers);
  const platform::FileInfo written = lock.Written();
  if (plan.logged) StoreWriteCache(databank, path, key, value, written, lookedAt);
  StoreWriteCache(databank, path, removed, "", written, lookedAt);
  LogBoth(databank, key, value, removed, plan, swap, numbers);
}

}  // namespace Data
