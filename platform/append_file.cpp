#include "platform/append_file.h"

#include "platform/failure.h"
#include "platform/flush_setting.h"
#include "platform/lease.h"
#include "platform/network_lock.h"
#include "platform/open_regular.h"

namespace platform {

void AppendToFile(std::string_view path, std::string_view text) {
  AppendFile file(path);
  file.Write(text);
  file.Close();
}

namespace {

// Under a lock file the writer alone appends, at the end the server shows:
// SMB through FUSE cannot open a file for appending at all, and an NFS
// client appends at the end it keeps, which may be old.
bool AppendsAtKnownEnd(std::string_view path) {
  return HoldsLockFileOf(path);
}

}  // namespace

AppendFile::AppendFile(std::string_view path)
    : file_(OpenRegular(path, (AppendsAtKnownEnd(path) ? kOpenWrite : kOpenAppend) | kOpenCreate,
                        "open for appending")),
      atKnownEnd_(AppendsAtKnownEnd(path)) {}

uint64_t AppendFile::Length() const {
  if (atKnownEnd_) (void)CurrentEnv().Revalidate(file_.handle());
  return file_.Stat().length;
}

void AppendFile::Write(std::string_view text) {
  if (text.empty()) return;
  // A step of the writer under the lock file; a log's append is none.
  if (atKnownEnd_) KeepLeasesFresh();
  AppendWholeText(file_, text, Length(), atKnownEnd_);
}

void AppendWholeText(HostFile& file, std::string_view text, std::optional<uint64_t> length,
                     bool atKnownEnd) {
  if (text.empty()) return;
  const uint64_t before = length ? *length : file.Stat().length;
  size_t written = 0;
  if (HostError error =
          file.TryWrite(text, atKnownEnd ? static_cast<int64_t>(before) : -1, written)) {
    // Cut back what went out, when nobody appended after it meanwhile.
    HostStat now;
    if (written > 0 && !CurrentEnv().StatOpen(file.handle(), now) && now.length == before + written)
      (void)CurrentEnv().Truncate(file.handle(), before);
    FailHost("write", file.path(), error);
  }
  if (FlushEveryWrite()) file.Sync();
}

void AppendFile::Close() {
  CloseWritten(file_);
}

}  // namespace platform
