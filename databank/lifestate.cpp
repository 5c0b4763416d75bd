#include "databank/lifestate.h"

#include <climits>

#include "databank/lock.h"
#include "databank/paths.h"
#include "databank/query.h"
#include "databank/rewrite.h"
#include "databank/set.h"
#include "databank/text.h"
#include "databank/transaction.h"
#include "platform/clock.h"
#include "platform/failure.h"
#include "platform/file_info.h"
#include "platform/file_names.h"
#include "platform/open_regular.h"

namespace Data {
namespace {

constexpr const char* kFlagKey = "INTERNAL FLAG";
constexpr const char* kStampKey = "TDS";
constexpr const char* kUnrealDeleteKey = "Unreal delete";
constexpr const char* kExists = "EXISTS!";
constexpr const char* kDeleted = "DELETED!";

}  // namespace

void CreateDatabank(std::string_view databank) {
  platform::OperationScope operation("CreateDatabank");
  std::string path = ResolveDatabankPath(databank);
  // Under the databank's lock the reads that decide and the writes happen
  // as one step among this system's writers; the Set calls share the lock.
  for (;;) {
    DatabankLock lock(path);
    platform::FileInfo info = platform::Stat(path);
    if (!lock.exists() || !info.IsFile()) {
      platform::LocalTime now = platform::Now();
      std::string lines = std::string(kFlagKey) + " = " + kExists + "\r\n" + kStampKey + " = " +
                          platform::TimeText(now) + " " + platform::DateText(now) + "\r\n";
      // Created in one step that fails when another writer was first; that
      // databank is then completed like any existing one.
      if (CreateDatabankFile(path, lines, lock)) return;
      continue;
    }
    // The stamp is the modification time from before this call: the Query may
    // itself rewrite the file (it drops a stamp line with an empty value).
    std::string stamp = platform::ModificationText(info);
    // The stamp and the flag are written whole together.
    DatabankTransaction transaction(lock);
    if (Query(databank, kStampKey).empty()) Set(databank, kStampKey, stamp);
    if (Query(databank, kFlagKey) != kExists) {
      std::string flag = kExists;
      Set(databank, kFlagKey, flag);
    }
    transaction.Commit();
    return;
  }
}

void DeleteDatabank(std::string_view databank) {
  platform::OperationScope operation("DeleteDatabank");
  std::string path = ResolveDatabankPath(databank);
  if (!DatabankExists(path)) return;
  DatabankLock lock(path);
  if (!lock.exists()) return;
  if (text::Upper(text::TrimView(Query(databank, kUnrealDeleteKey))) == "YES") {
    std::string flag = kDeleted;
    Set(databank, kFlagKey, flag);
    return;
  }
  // A databank that may not be written may not be deleted either.
  platform::RefuseUnwritable(path);
  platform::DeleteFile(path);
}

std::string FreeNumberedName(std::string& directory) {
  platform::OperationScope operation("FreeNumberedName");
  if (directory.empty() || directory.back() != '\\') directory += '\\';
  for (int32_t n = 1;; ++n) {
    std::string name = directory + std::to_string(n);
    if (!platform::FileExists(name)) return name;
    if (n == INT32_MAX)
      platform::Fail("find a free name", directory, "every numbered name is taken");
  }
}

int32_t NumberAfterLetters(std::string_view text) {
  platform::OperationScope operation("NumberAfterLetters");
  size_t i = 0;
  while (i < text.size() && static_cast<unsigned char>(text[i]) >= 'A') ++i;
  if (i == text.size()) return 0;
  double number = 0;
  if (!text::LeadingNumber(text.substr(i), number)) return 0;
  return text::RoundToInt32(number, "The number in \"" + std::string(text) + "\"");
}

}  // namespace Data
