/*
 * Writes bytes in place at given offsets. Each write first saves the bytes it will cover, so a
 * write that fails part way can put them back before the failure is raised.
 */
#include "platform/byte_file.h"

#include <string>

#include "platform/failure.h"
#include "platform/flush_setting.h"
#include "platform/lease.h"
#include "platform/open_regular.h"

namespace platform {

ByteFile::ByteFile(std::string_view path)
    : file_(OpenRegular(path, kOpenRead | kOpenWrite, "open for reading and writing")) {}

size_t ByteFile::ReadAt(uint64_t offset, char* data, size_t size) {
  return file_.Read(data, size, static_cast<int64_t>(offset));
}

void ByteFile::WriteAt(uint64_t offset, std::string_view data) {
  KeepLeasesFresh();
  // Only bytes that exist are saved, so at or past the end of the file the saved copy is shorter
  // than data.
  std::string former(data.size(), '\0');
  former.resize(ReadAt(offset, former.data(), former.size()));
  size_t written = 0;
  if (HostError error = file_.TryWrite(data, static_cast<int64_t>(offset), written)) {
    size_t ignored = 0;
    if (written > 0)
      (void)file_.TryWrite(std::string_view(former).substr(0, written),
                           static_cast<int64_t>(offset), ignored);
    FailHost("write", file_.path(), error);
  }
  if (FlushEveryWrite()) file_.Sync();
}

void ByteFile::Close() {
  CloseWritten(file_);
}

}  // namespace platform
