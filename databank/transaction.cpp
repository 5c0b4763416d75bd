#include "databank/transaction.h"

#include <exception>

#include "databank/caches.h"
#include "databank/lock.h"
#include "databank/state.h"
#include "platform/byte_file.h"
#include "platform/failure.h"
#include "platform/file_names.h"
#include "platform/host_file.h"
#include "platform/open_regular.h"
#include "platform/warnings.h"

namespace Data {

DatabankTransaction::DatabankTransaction(DatabankLock& lock)
    : lock_(lock), path_(lock.path()), found_(lock.exists()) {
  lock_.Join(this);
}

DatabankTransaction::~DatabankTransaction() {
  lock_.Join(nullptr);
  if (committed_) return;
  // The operation's own failure is on its way to the caller; an undo that
  // fails as well can only be told as a warning.
  try {
    Undo();
  } catch (const std::exception& failure) {
    platform::Warn(std::string("the writes before the failure could not be undone: ") +
                   failure.what());
  }
}

void DatabankTransaction::WillWriteInPlace(uint64_t offset, std::string former) {
  if (!replaced_) changes_.push_back({offset, std::move(former), 0, false});
}

void DatabankTransaction::WillAppend(uint64_t length) {
  if (!replaced_) changes_.push_back({0, {}, length, true});
}

void DatabankTransaction::WillReplace() {
  if (replaced_) return;
  // The second name is given only now, while the former file still has the
  // name and nothing else is written to it: a write in place or an append
  // in a folder that other users may write takes only a file with one name.
  if (found_) former_.emplace(path_);
  replaced_ = true;
}

bool DatabankTransaction::Unchanged() const {
  platform::HostFile file = platform::OpenRegular(path_, platform::kOpenRead, "open for reading");
  for (const InPlace& change : changes_) {
    if (change.append) {
      if (file.Stat().length != change.length) return false;
      continue;
    }
    std::string now(change.former.size(), '\0');
    size_t got = 0;
    while (got < now.size()) {
      const size_t n =
          file.Read(now.data() + got, now.size() - got, static_cast<int64_t>(change.offset + got));
      if (n == 0) break;
      got += n;
    }
    if (got != now.size() || now != change.former) return false;
  }
  return true;
}

void DatabankTransaction::Undo() {
  if (!replaced_ && changes_.empty()) return;
  if (replaced_) {
    if (found_) {
      former_->Restore();
    } else {
      platform::DeleteFile(path_);  // the transaction found no file
    }
  }
  if (!changes_.empty() && !Unchanged()) {
    platform::ByteFile file(path_);
    for (auto change = changes_.rbegin(); change != changes_.rend(); ++change) {
      if (change->append) {
        file.Truncate(change->length);
      } else {
        file.WriteAt(change->offset, change->former);
      }
    }
    file.Close();
  }
  // Nothing cached of the undone writes may answer again.
  state().caches = Caches{};
  lock_.Written();
}

}  // namespace Data
