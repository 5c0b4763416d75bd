// A log file kept open between its lines, for as long as its name still
// leads to it. Opening and closing the file for every line cost more than
// many of the operations that the lines record; a stat of the name before
// each line costs far less. When another program has rotated, reset or
// deleted the log, the name leads elsewhere (or nowhere), and the line goes
// to the file the name leads to now, made when missing, as it did when each
// line opened the file. Each line is one write to a file opened for
// appending, so lines of several processes stay whole and in order, as
// before. The kept file holds no file number (databank log lines show the
// numbers of the store's own files), and it closes with the state of the
// module that owns it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/host_file.h"

namespace Log {

class KeptLog {
 public:
  KeptLog() = default;
  // A copy of a module's state keeps no open file: its next line opens one.
  KeptLog(const KeptLog&) {}
  KeptLog& operator=(const KeptLog& other) {
    if (this != &other) Close();
    return *this;
  }
  KeptLog(KeptLog&&) = default;
  KeptLog& operator=(KeptLog&&) = default;

  // Appends line and CR LF to the log at path (a Windows path), whole or
  // not at all (platform::AppendWholeText). A failure closes the file: the
  // next line opens it again.
  void Append(const std::string& path, std::string_view line);
  const std::string& path() const { return path_; }
  void Close();

 private:
  // The log's length when the path still leads to the open file.
  std::optional<uint64_t> StillNamed() const;
  void Open(const std::string& path);

  std::string path_;
  std::string host_;  // where path led when the file was opened
  platform::HostFile file_;
  uint64_t device_ = 0;
  uint64_t inode_ = 0;
};

// The kept logs of a module that writes more than one: the least recently
// opened is closed for a log not kept yet.
class KeptLogs {
 public:
  void Append(const std::string& path, std::string_view line);

 private:
  std::array<KeptLog, 2> logs_;
  size_t next_ = 0;
};

}  // namespace Log
