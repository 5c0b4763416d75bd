// A file written in place at given offsets, each write whole or undone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/file_number.h"
#include "platform/host_file.h"

namespace platform {

// A file opened for reading and writing bytes at given offsets.
class ByteFile {
 public:
  explicit ByteFile(std::string_view path);
  ByteFile(const ByteFile&) = delete;
  ByteFile& operator=(const ByteFile&) = delete;

  // Reads up to size bytes at offset; returns how many were read.
  size_t ReadAt(uint64_t offset, char* data, size_t size);
  // Writes data at offset whole or not at all: when the write fails part
  // way, the bytes it covered are put back as they were.
  void WriteAt(uint64_t offset, std::string_view data);
  // Cuts the file to length bytes.
  void Truncate(uint64_t length) { file_.Truncate(length); }
  void Close();
  int fileNumber() const { return number_.value(); }

 private:
  FileNumber number_;
  HostFile file_;
};

}  // namespace platform
