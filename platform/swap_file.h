// Swap files of this system. A swap file tells the family's programs that a
// file is being rewritten: while a file has the swap name, their writers
// wait. This system's swap file is a small file of its own, made whole and
// locked before it takes the swap name, whose first line names the file
// being rewritten and the writer's process; it stays locked until it is
// removed. So a locked swap file belongs to a live writer of this system; one
// that holds that line but whose lock is free was left by a writer that has
// ended, and is removed at once; any other is a peer's, which the caller
// waits for as the family's programs expect.
#pragma once

#include <string>
#include <string_view>

#include "platform/file_lock.h"

namespace platform {

class SwapFile {
 public:
  SwapFile() = default;
  // Takes the name swap for a rewrite of file; holds nothing when a file has
  // that name already.
  static SwapFile Take(std::string_view swap, std::string_view file);
  // Removes the swap file.
  ~SwapFile();
  SwapFile(SwapFile&& other) noexcept = default;
  SwapFile& operator=(SwapFile&& other) noexcept;
  SwapFile(const SwapFile&) = delete;
  SwapFile& operator=(const SwapFile&) = delete;

  bool held() const { return lock_.held(); }
  const std::string& path() const { return path_; }
  // Removes the swap file now. The rewrite it guarded is over by then, so a
  // failure is a warning, and the file, unlocked, is removed by a later
  // writer.
  void Remove();

 private:
  std::string path_;
  std::string host_;
  FileLock lock_;
};

enum class SwapHolder {
  kNobody,      // no file has the name
  kLiveWriter,  // a writer of this system that is still at work
  kPeer,        // another program of the family, another user's file where
                // other users may write, or one unknown
  kLeftBehind,  // a writer of this system that has ended: the file was removed
};

// Who holds the swap file at swap. One left behind by a writer of this system
// that has ended is removed on the way. A swap name that is a FIFO, socket,
// device or folder is a failure: it is never opened, replaced or removed.
SwapHolder CheckSwap(std::string_view swap);

// Removes the swap files in folder (a Windows path) whose names begin with
// prefix and that writers of this system left behind; a process searches a
// folder at most once a minute.
void ReclaimSwapFiles(std::string_view folder, std::string_view prefix);

}  // namespace platform
