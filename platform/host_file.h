// An open host file as a small object: it closes itself, so a failure in the
// middle of an operation leaks no open file, and each of its checked calls
// fails naming the file in the system's own (Windows) form and the host's
// reason. Every call goes through the Env in use.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/env.h"

namespace platform {

class HostFile {
 public:
  HostFile() = default;
  // Takes over an open handle; path names the file in failures.
  HostFile(FileHandle handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  ~HostFile();
  HostFile(HostFile&& other) noexcept;
  HostFile& operator=(HostFile&& other) noexcept;
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;

  bool isOpen() const { return handle_.isOpen(); }
  FileHandle handle() const { return handle_; }
  const std::string& path() const { return path_; }

  HostStat Stat() const;
  // Reads up to size bytes at offset (at the open's position when negative),
  // fewer only at the end of the file: the host may give less than asked at
  // any read, so only a read that gives nothing is the end, and a read that
  // fails fails the call however much came before it.
  size_t Read(char* data, size_t size, int64_t offset = -1);
  // Writes all of text at offset (at the open's position, or the end for an
  // open that appends, when negative).
  void Write(std::string_view text, int64_t offset = -1);
  // The same without a failure: returns the host's reason, if any, and how many
  // bytes went out before it in written.
  HostError TryWrite(std::string_view text, int64_t offset, size_t& written);
  void Sync();
  void Truncate(uint64_t length);
  // Closes and reports a failure of the close, which can be the first sign
  // that written bytes did not reach the disk.
  void Close();
  // Closes without a word: for an open that is abandoned anyway.
  void Abandon();
  // Gives up the handle without closing it, for the system to close at
  // the program's end.
  void LeaveToSystem() { handle_ = FileHandle(); }

 private:
  FileHandle handle_;
  std::string path_;
};

// Closes a file after its bytes went out: what the close reports comes too
// late to undo the write, which readers see already, so it is a warning.
void CloseWritten(HostFile& file);

}  // namespace platform
