// The host interface names open files by small numbers; Windows by handles.
// This table holds the handle of each number this host gave out, with what
// the number's calls need to know of its open.
#pragma once

#include <windows.h>

namespace platform::windows {

struct OpenFile {
  HANDLE handle = INVALID_HANDLE_VALUE;
  bool append = false;  // writes without an offset go to the end
  bool folder = false;
  bool writable = false;
  bool locked = false;  // holds the lock range (lock_range.h)
};

// Enters an open handle; returns its number (never below 3).
int EnterOpenFile(const OpenFile& file);
// The open of a number; false when the number is not open.
bool FindOpenFile(int fd, OpenFile& file);
// Notes whether the number holds the lock range.
void SetLocked(int fd, bool locked);
// Removes the number and gives back its handle, INVALID_HANDLE_VALUE when
// the number was not open.
HANDLE TakeOpenFile(int fd);

}  // namespace platform::windows
