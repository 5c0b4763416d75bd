// What this host knows of each open file beyond its Windows handle: how it
// was opened and whether it holds the lock range. The FileHandle that the
// host gives out is the open's number in this table.
#pragma once

#include <windows.h>

#include "platform/env.h"

namespace platform::windows {

struct OpenFile {
  HANDLE handle = INVALID_HANDLE_VALUE;
  bool append = false;  // writes without an offset go to the end
  bool folder = false;
  bool writable = false;
  bool locked = false;  // holds the lock range (lock_range.h)
};

// Enters an open handle; returns its number (never below 3).
FileHandle EnterOpenFile(const OpenFile& file);
// The open of a number; false when the number is not open.
bool FindOpenFile(FileHandle opened, OpenFile& file);
// Notes whether the number holds the lock range.
void SetLocked(FileHandle opened, bool locked);
// Removes the number and gives back its handle, INVALID_HANDLE_VALUE when
// the number was not open.
HANDLE TakeOpenFile(FileHandle opened);

}  // namespace platform::windows
