// Rebuilding a databank file as a whole. Readers, ours or a peer's, must never
// see a missing or half-written databank, so the new content is written to a
// file beside the databank and renamed over it in one step. The swap file
// keeps its meaning for the family's other programs: it is created
// exclusively (a hard link to the former content, or a copy) before the
// rebuild and deleted after it, so their writers wait for it as before.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace Data {

struct RebuildNumbers {
  int serial = 0;      // file number of the new databank file
  int swapSerial = 0;  // file number under which the former content was read
};

// Rebuilds the existing databank file at path through the swap file swap:
// copies the lines that keep() accepts, unchanged and each ended by CR LF,
// then appends lastLine (with CR LF) unless it is empty.
RebuildNumbers RebuildDatabank(const std::string& path, const std::string& swap,
                               const std::function<bool(std::string_view)>& keep,
                               std::string_view lastLine);

}  // namespace Data
