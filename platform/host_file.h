// An open host file as a small object: it closes itself, so a failure in the
// middle of an operation leaks no descriptor, and each of its checked calls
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
  // Takes over an open descriptor; path names the file in failures.
  HostFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~HostFile();
  HostFile(HostFile&& other) noexcept;
  HostFile& operator=(HostFile&& other) noexcept;
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;

  bool isOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

  HostStat Stat() const;
  // Reads up to size bytes at offset (at the open's position when negative);
  // fewer only at the end of the file.
  size_t Read(char* data, size_t size, int64_t offset = -1);
  // The same at the open's position, for a regular file expected to hold
  // `expected` bytes: a read that comes short once they are in marks the end
  // of such a file, so no further read asks for it.
  size_t ReadExpecting(char* data, size_t size, size_t expected);
  // Writes all of text at offset (at the open's position, or the end for an
  // open that appends, when negative).
  void Write(std::string_view text, int64_t offset = -1);
  // The same without a failure: returns 0 or the host's reason, and how many
  // bytes went out before it in written.
  int TryWrite(std::string_view text, int64_t offset, size_t& written);
  void Sync();
  void Truncate(uint64_t length);
  // Closes and reports a failure of the close, which can be the first sign
  // that written bytes did not reach the disk.
  void Close();
  // Closes without a word: for an open that is abandoned anyway.
  void Abandon();

 private:
  // Reads until size bytes are in, the end of the file, or a short read
  // once expected bytes are in.
  size_t ReadUntil(char* data, size_t size, int64_t offset, size_t expected);

  int fd_ = -1;
  std::string path_;
};

}  // namespace platform
