#include "platform/whole_file.h"
#include "platform/file_number.h"
#include "platform/open_regular.h"

#include <memory>
#include <string>

#include "platform/file_lock.h"
#include "platform/state.h"

namespace platform {
namespace {

// The buffer of the last read, kept for the next: a count that reads its
// databank at every page of the wizard should not pay the host's page
// faults for a fresh one each time.
char* BufferOf(size_t size) {
  SpareBlock& spare = state().wholeFileBlock;
  if (spare.size < size) {
    spare.data.reset(new char[size]);
    spare.size = size;
  }
  return spare.data.get();
}

}  // namespace

bool ReadWholeFile(std::string_view path, uint64_t mostBytes, WholeFile& file) {
  FileNumber number;
  FileInfo info;
  HostFile open = OpenRegular(path, kOpenRead, "open for reading", &info, Absent::kStayClosed);
  if (!open.isOpen() || info.length > mostBytes) return false;
  LockForReading(open, info);
  if (info.length > mostBytes) return false;
  file.opened = true;
  file.info = info;
  file.fileNumber = number.value();
  // One byte more than the file: a file that grew since is seen as such.
  const size_t asked = static_cast<size_t>(info.length) + 1;
  char* data = BufferOf(asked);
  const size_t n = open.Read(data, asked);
  if (n > info.length) return false;
  file.bytes = std::string_view(data, n);
  return true;
}

}  // namespace platform
