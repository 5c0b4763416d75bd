/*
 * Each HostFile call goes through CurrentEnv and, where checked, fails naming the path and the
 * host's reason. One object owns a handle at a time: a move leaves the source with an empty
 * handle, and the destructor closes silently through Abandon. Close and CloseWritten report close
 * failures, which Abandon swallows.
 */
#include "platform/host_file.h"

#include "platform/failure.h"
#include "platform/lease.h"
#include "platform/warnings.h"

namespace platform {

HostFile::~HostFile() {
  Abandon();
}

HostFile::HostFile(HostFile&& other) noexcept
    : handle_(other.handle_), path_(std::move(other.path_)) {
  // The source's destructor then finds no open handle and closes nothing.
  other.handle_ = FileHandle();
}

HostFile& HostFile::operator=(HostFile&& other) noexcept {
  if (this != &other) {
    // The handle held before is closed first, or it would stay open with no owner.
    Abandon();
    handle_ = other.handle_;
    path_ = std::move(other.path_);
    other.handle_ = FileHandle();
  }
  return *this;
}

HostStat HostFile::Stat() const {
  HostStat stat;
  if (HostError error = CurrentEnv().StatOpen(handle_, stat))
    FailHost("look at file", path_, error);
  return stat;
}

size_t HostFile::Read(char* data, size_t size, int64_t offset) {
  size_t total = 0;
  while (total < size) {
    size_t done = 0;
    // A negative offset stays -1 for every piece so the host continues at the open's position;
    // from offset 100, after 30 bytes the next read starts at 130.
    int64_t at = offset < 0 ? -1 : offset + static_cast<int64_t>(total);
    if (HostError error = CurrentEnv().Read(handle_, data + total, size - total, at, done))
      FailHost("read", path_, error);
    // Only a read giving nothing ends the loop, so a short read is followed by another.
    if (done == 0) break;
    total += done;
  }
  return total;
}

void HostFile::Write(std::string_view text, int64_t offset) {
  KeepLeasesFresh();
  size_t written = 0;
  if (HostError error = TryWrite(text, offset, written)) FailHost("write", path_, error);
}

HostError HostFile::TryWrite(std::string_view text, int64_t offset, size_t& written) {
  written = 0;
  while (written < text.size()) {
    size_t done = 0;
    int64_t at = offset < 0 ? -1 : offset + static_cast<int64_t>(written);
    HostError error =
        CurrentEnv().Write(handle_, text.data() + written, text.size() - written, at, done);
    // A write that moves nothing without a reason would loop for ever.
    if (!error && done == 0) error = HostError::kIo;
    if (error) return error;
    written += done;
  }
  return {};
}

void HostFile::Sync() {
  if (HostError error = CurrentEnv().Sync(handle_)) FailHost("flush", path_, error);
}

void HostFile::Truncate(uint64_t length) {
  if (HostError error = CurrentEnv().Truncate(handle_, length)) FailHost("truncate", path_, error);
}

void HostFile::Close() {
  if (!handle_.isOpen()) return;
  const FileHandle handle = handle_;
  // Cleared before closing, so a close that fails and throws leaves the object closed and the
  // destructor closes nothing twice.
  handle_ = FileHandle();
  if (HostError error = CurrentEnv().Close(handle)) FailHost("close", path_, error);
}

void HostFile::Abandon() {
  if (!handle_.isOpen()) return;
  (void)CurrentEnv().Close(handle_);
  handle_ = FileHandle();
}

void CloseWritten(HostFile& file) {
  try {
    file.Close();
  } catch (const Failure& failure) {
    // Only a Failure becomes a warning; any other exception passes on.
    Warn(failure.what());
  }
}

}  // namespace platform
