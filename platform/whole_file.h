// Reads a small regular file whole, in one open and one read, for a caller
// that looks at every line of a file and splits the lines faster itself
// than a LineReader hands them out one by one. It never fails: whatever it
// cannot read whole (no file, a folder, a device or pipe, a file larger than
// asked or one that grows meanwhile, an open or a read the host refuses) it
// leaves to the caller's LineReader, which reads any file as it always has
// and reports the failures.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/files.h"

namespace platform {

struct WholeFile {
  FileInfo info;           // the file as opened
  int fileNumber = 0;      // the one it was read under, free again now
  std::string_view bytes;  // valid until the next ReadWholeFile
};

// Reads the regular file at path when it holds at most mostBytes; false,
// with nothing read, for anything else.
[[nodiscard]] bool ReadWholeFile(std::string_view path, uint64_t mostBytes, WholeFile& file);

}  // namespace platform
