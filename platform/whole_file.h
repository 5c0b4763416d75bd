// Reads a small regular file whole, in one open and as few reads as the
// host allows, for a caller that looks at every line of a file and splits
// the lines faster itself than a LineReader hands them out one by one.
// What it cannot take whole (no file, a file larger than asked or one that
// grows meanwhile) it leaves to the caller's LineReader; a folder, FIFO or
// device, and an open or a read that the host refuses, fail here, as a
// LineReader's would, and are never taken for the end of the file.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/file_info.h"

namespace platform {

struct WholeFile {
  bool opened = false;     // the file was opened; set before it is read
  FileInfo info;           // the file as opened
  int fileNumber = 0;      // the one it was read under, free again now
  std::string_view bytes;  // valid until the next ReadWholeFile
};

// Reads the regular file at path when it holds at most mostBytes; false,
// with nothing read, for anything else. Fails, naming path, when the open
// or a read fails, with file.opened telling which.
[[nodiscard]] bool ReadWholeFile(std::string_view path, uint64_t mostBytes, WholeFile& file);

}  // namespace platform
