// Files kept open between appends while their names still lead to them: the
// logs, whose lines used to cost an open and a close each, more than many
// of the operations they record. Before each append a stat of the name
// tells whether it still leads to the open file; a file that another
// program has rotated, reset or deleted is opened again at its name (made
// when missing), as an open per append would. Each append is one write to a
// file opened for appending, so the appends of several processes stay
// whole and in order.
//
// A kept file holds no file number (databank log lines show the numbers of
// the store's own files). A user frees room on a full disk by deleting
// logs, and an open file would hold its room: every failure for want of
// room closes the kept files (failure.cpp), as does ResetState.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/host_file.h"

namespace platform {

// At most this many files are kept open; the least recently opened goes.
inline constexpr size_t kKeptFiles = 4;

struct KeptFile {
  std::string path;  // the Windows path appended to
  std::string host;  // where it led when the file was opened
  HostFile file;
  uint64_t device = 0;
  uint64_t inode = 0;
};

// The kept files of the process. At the program's end they are left for the
// system to close: the Env they would be closed through may be gone by then.
struct KeptFiles {
  std::array<KeptFile, kKeptFiles> slots;
  size_t next = 0;  // the slot to reuse next

  KeptFiles() = default;
  KeptFiles(KeptFiles&&) = default;
  KeptFiles& operator=(KeptFiles&&) = default;
  ~KeptFiles() {
    for (KeptFile& kept : slots) kept.file.LeaveToSystem();
  }
};

// Appends text to the file at path (created when missing) whole or not at
// all (AppendWholeText), through the file kept open for it when the path
// still leads there. A failure closes that file.
void AppendKept(const std::string& path, std::string_view text);
// Closes every kept file.
void CloseKeptFiles();

}  // namespace platform
