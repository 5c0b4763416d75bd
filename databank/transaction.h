// The writes of one operation that is made of several writes (CreateDatabank
// completes a stamp and then a flag) are made whole: when a later write
// fails, the earlier ones are undone, and the operation leaves the databank
// as it found it. An undo needs no room on the disk, so it works when the
// disk is full: bytes written in place are put back, an append is cut off,
// and a rewrite gives the former file its name back, which the transaction
// keeps under a second name from just before the first rewrite until it
// ends. A process that is killed cannot undo; its writes stand, each of them
// whole, and a second name it leaves is removed by the next writer
// (lock.h). Where one rewrite can make all the writes of an operation
// (RemoveSerial: SetThenRemove in set.h), it is used instead.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/former_file.h"

namespace Data {

class DatabankLock;

class DatabankTransaction {
 public:
  // Begins on the databank that lock holds, the outermost lock of the
  // operation; the writes made under it, nested locks included, report to it.
  explicit DatabankTransaction(DatabankLock& lock);
  // Undoes the writes unless the transaction was committed.
  ~DatabankTransaction();
  DatabankTransaction(const DatabankTransaction&) = delete;
  DatabankTransaction& operator=(const DatabankTransaction&) = delete;

  void Commit() { committed_ = true; }

  // What the writes report before they change the file.
  void WillWriteInPlace(uint64_t offset, std::string former);
  void WillAppend(uint64_t length);
  void WillReplace();

 private:
  struct InPlace {
    uint64_t offset;
    std::string former;  // the bytes there before; empty for an append
    uint64_t length;     // for an append, the length before
    bool append;
  };

  void Undo();
  // Whether the file holds what the transaction found at every change made
  // in place: a write that failed before it changed a byte (its open was
  // refused, say) leaves nothing to undo, and the file is not opened for
  // writing again only to fail once more.
  bool Unchanged() const;

  DatabankLock& lock_;
  std::string path_;
  bool found_;  // whether the databank existed when the transaction began
  std::optional<platform::FormerFile> former_;
  // The changes to the file that had the name when the transaction began,
  // oldest first; changes to a file put in its place need no undo.
  std::vector<InPlace> changes_;
  bool replaced_ = false;
  bool committed_ = false;
};

}  // namespace Data
