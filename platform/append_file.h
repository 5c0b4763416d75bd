// Appends made whole or not at all: a write that fails part way is cut
// back, so no torn line is left behind.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/file_number.h"
#include "platform/host_file.h"

namespace platform {

// A file opened for appending (created when missing). Where this process
// holds the file's lock file (network_lock.h), each append is written at the
// length that the file system gives afresh, without the host's appending
// open, which some network file systems lack or carry out from what the
// client keeps.
class AppendFile {
 public:
  explicit AppendFile(std::string_view path);
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  // Appends text whole or not at all: a write that fails part way (a full
  // disk, a short write) is cut back to where it began, unless another
  // writer has appended since, so no torn line is left behind. With
  // FlushEveryWrite() the text is on the disk when this returns.
  void Write(std::string_view text);
  void Close();
  int fileNumber() const { return number_.value(); }
  // The file's length now: where the next append begins.
  uint64_t Length() const;

 private:
  FileNumber number_;
  HostFile file_;
  bool atKnownEnd_;  // appends at the length the writer looks up
};

// Appends text to a file in one open, write and close; creates the file.
// The append is whole or nothing (see AppendFile::Write).
void AppendToFile(std::string_view path, std::string_view text);
// Appends text to a file open for appending, as AppendFile::Write does.
// length, when known, is the file's length just before: a write that fails
// part way is cut back only when the file then holds exactly length and
// what went out, so a stale length never cuts another writer's bytes.
// atKnownEnd writes at length instead of through an appending open: the
// writer under a lock file alone appends, at the end the server shows.
void AppendWholeText(HostFile& file, std::string_view text,
                     std::optional<uint64_t> length = std::nullopt, bool atKnownEnd = false);

}  // namespace platform
