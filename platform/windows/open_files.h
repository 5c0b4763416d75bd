// What this host knows of each open file beyond its Windows handle: how it
// was opened, where it stands and whether it holds the lock range. The
// FileHandle that the host gives out is the open's number in this table.
#pragma once

#include <windows.h>

#include <cstdint>

#include "platform/env.h"

namespace platform::windows {

struct OpenFile {
  HANDLE handle = INVALID_HANDLE_VALUE;
  bool append = false;  // writes without an offset go to the end
  bool folder = false;
  bool writable = false;
  bool locked = false;  // holds the lock range (lock_range.h)
  // Where the next read or write without an offset goes. Windows moves a
  // handle's own file pointer at every read and write, those at an offset
  // too, where POSIX's pread and pwrite leave the position alone; so every
  // call names its offset and the open's position is kept here.
  uint64_t position = 0;
};

// Enters an open handle; returns its number (never below 3).
FileHandle EnterOpenFile(const OpenFile& file);
// The open of a number; false when the number is not open.
bool FindOpenFile(FileHandle opened, OpenFile& file);
// Notes whether the number holds the lock range.
void SetLocked(FileHandle opened, bool locked);
// Notes where the number's next read or write without an offset goes.
void SetPosition(FileHandle opened, uint64_t position);
// Removes the number and gives back its handle, INVALID_HANDLE_VALUE when
// the number was not open.
HANDLE TakeOpenFile(FileHandle opened);

}  // namespace platform::windows
