// The file number of an open file: the lowest free number from 1 in this
// process, which databank log lines show. It is given back when its holder
// ends, so a failure in the middle of an operation leaks none.
#pragma once

namespace platform {

class FileNumber {
 public:
  FileNumber();
  ~FileNumber();
  FileNumber(const FileNumber&) = delete;
  FileNumber& operator=(const FileNumber&) = delete;
  int value() const { return value_; }

 private:
  int value_;
};

}  // namespace platform
