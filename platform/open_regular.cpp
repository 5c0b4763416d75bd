#include "platform/open_regular.h"

#include <algorithm>
#include <string>

#include "platform/failure.h"
#include "platform/file_names.h"
#include "platform/network_lock.h"
#include "platform/paths.h"
#include "platform/shared_folder.h"

namespace platform {

namespace {

// The host refuses to open a socket, and a FIFO without a reader for
// writing, with kNoReader; say what the file is instead.
[[noreturn]] void FailOpen(std::string_view action, std::string_view path, HostError error) {
  if (error == HostError::kNoReader) {
    FileInfo info = Stat(path);
    if (info.exists() && !info.isRegular()) FailNotRegular(action, path, info.kind);
  }
  FailHost(action, path, error);
}

// One open of a file that must be a regular file, in the steps it takes.
class RegularOpen {
 public:
  RegularOpen(std::string_view path, unsigned flags)
      : env_(CurrentEnv()),
        path_(path),
        flags_(flags),
        creating_((flags & kOpenCreate) != 0),
        writing_(creating_ || (flags & (kOpenWrite | kOpenAppend)) != 0),
        host_(HostPathOf(path)) {}

  // The exact name is tried first; the file is looked for without regard to
  // letter case (and, when creating, created) only when that name is
  // missing, so the usual open is one call.
  void Open() {
    if (creating_ && !(flags_ & kOpenExclusive)) error_ = OpenHost(flags_ & ~kOpenCreate);
    if (handle_.isOpen()) return;
    if (creating_) {
      Create();
      return;
    }
    error_ = OpenHost(flags_);
    if (!handle_.isOpen() && Missing()) {
      std::string located = LocateHostPath(path_);
      if (located != host_) {
        host_ = std::move(located);
        error_ = OpenHost(flags_);
      }
    }
    if (!handle_.isOpen() && Missing() && !writing_) LookAgainDuringRename();
  }

  HostFile Result(const char* action, FileInfo* info, Absent absent) {
    if (!handle_.isOpen()) {
      if (absent != Absent::kFail && Missing()) return HostFile();
      if (writing_ && error_ == HostError::kLinkAtName) RefuseForeignName(path_, action);
      FailOpen(action, path_, error_);
    }
    HostFile file(handle_, std::string(path_));
    FileInfo opened(file.Stat());
    if (!opened.isRegular()) {
      file.Abandon();
      FailNotRegular(action, path_, opened.kind);
    }
    if (writing_ && (!env_.UsersOwn(opened) || opened.links > 1) && InSharedFolder(host_))
      RefuseForeign(opened, action, path_, true);
    if (info) *info = opened;
    return file;
  }

 private:
  bool Missing() const { return error_ == HostError::kNotFound || error_ == HostError::kNotFolder; }

  // A writer that replaces the file holds its lock file until the new file
  // has the name: a reader that finds the name missing beside a lock file
  // looks again for a while, so it never takes a file in another machine's
  // two-step rename for absent. Only the missing file costs the look.
  void LookAgainDuringRename() {
    double waited = 0;
    double pause = 0.001;
    while (Missing() && waited < kRenameWaitSeconds && LockFileBeside(host_)) {
      env_.Sleep(pause);
      waited += pause;
      pause = std::min(pause * 2, 0.02);
      error_ = OpenHost(flags_);
    }
  }

  // A write follows no link at the last name unless the folder is one that
  // no other user may write (shared_folder.h); the folder is looked at only
  // when there is a link, a file to make, or a file not the user's own.
  HostError OpenHost(unsigned how) {
    if (!writing_) return env_.Open(host_, how, handle_);
    HostError error = env_.Open(host_, how | kOpenNoFollow, handle_);
    if (error == HostError::kLinkAtName && !InSharedFolder(host_))
      error = env_.Open(host_, how, handle_);
    return error;
  }

  // Where others may write, only a name that does not exist is made; one
  // that appears meanwhile is opened as it is, and looked at by Result.
  void Create() {
    EnsureDriveFolder(path_);
    host_ = LocateHostPath(path_);
    if (!(flags_ & kOpenExclusive) && InSharedFolder(host_)) {
      error_ = OpenHost(flags_ | kOpenExclusive);
      if (error_ == HostError::kExists) error_ = OpenHost(flags_ & ~kOpenCreate);
    } else {
      error_ = OpenHost(flags_);
    }
  }

  Env& env_;
  std::string_view path_;
  unsigned flags_;
  bool creating_;
  bool writing_;
  std::string host_;
  FileHandle handle_;
  HostError error_;
};

}  // namespace

HostFile OpenRegular(std::string_view path, unsigned flags, const char* action, FileInfo* info,
                     Absent absent) {
  RegularOpen open(path, flags);
  open.Open();
  return open.Result(action, info, absent);
}

void RefuseUnwritable(std::string_view path) {
  HostFile file = OpenRegular(path, kOpenWrite, "write", nullptr, Absent::kStayClosed);
  file.Abandon();
}

}  // namespace platform
