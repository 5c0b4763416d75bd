// A file written under a private name beside the file it is to become and
// then given that name in one rename, so that a reader finds either the
// former file or the whole new one, never a part and never nothing. It
// holds a file number like every open file, and it can be locked before it
// takes the name, so a writer keeps its lock across that moment.
#pragma once

#include <string>
#include <string_view>

#include "platform/file_lock.h"
#include "platform/files.h"

namespace platform {

class StagedFile {
 public:
  // Creates the private file (target's name, this process's number, ".new")
  // in the target's folder, never over an existing file.
  explicit StagedFile(std::string_view target);
  // Removes the private file unless it has taken the target's name.
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  void Write(std::string_view text);
  void Close();
  // The exclusive lock of the new file; nobody else knows it, so it is free.
  FileLock Lock();
  // Takes the target's name, replacing the file that has it.
  void Replace();
  // Takes the target's name unless a file has it; false then, and the
  // private file is removed.
  bool PlaceIfAbsent();
  int number() const { return number_.value(); }

 private:
  FileNumber number_;
  std::string target_;      // as given, for failures
  std::string hostTarget_;  // the host path the file takes
  std::string hostPath_;    // the private name
  int fd_ = -1;
  bool placed_ = false;
};

}  // namespace platform
