/*
 * Appends log lines through a file kept open between them. Before each line, a stat of the name
 * checks that it still leads to the same regular file, by device and inode; otherwise the file is
 * opened afresh. A failure closes it, so the next line reopens it. KeptLogs gives a new path the
 * slot of its two that was opened longest ago.
 */
#include "log/kept_log.h"

#include "platform/failure.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace Log {

void KeptLog::Append(const std::string& path, std::string_view line) {
  std::string text(line);
  text += "\r\n";
  try {
    std::optional<uint64_t> length;
    // The stat's length is where a part-written line is cut back to; having no length means the
    // file is opened anew.
    if (file_.isOpen() && path == path_) length = StillNamed();
    if (!length) Open(path);
    platform::AppendWholeText(file_, text, length);
  } catch (const platform::Failure&) {
    Close();
    throw;
  }
}

void KeptLog::Close() {
  file_ = platform::HostFile();
  path_.clear();
  host_.clear();
}

std::optional<uint64_t> KeptLog::StillNamed() const {
  const platform::FileInfo now = platform::StatLocated(host_, path_);
  if (!now.isRegular() || now.device != device_ || now.inode != inode_) return std::nullopt;
  return now.length;
}

void KeptLog::Open(const std::string& path) {
  Close();
  platform::FileInfo info;
  file_ = platform::OpenRegular(path, platform::kOpenAppend | platform::kOpenCreate,
                                "open for appending", &info);
  path_ = path;
  host_ = platform::LocateHostPath(path);
  device_ = info.device;
  inode_ = info.inode;
}

void KeptLogs::Append(const std::string& path, std::string_view line) {
  for (KeptLog& log : logs_)
    if (log.path() == path) return log.Append(path, line);
  KeptLog& reused = logs_[next_];
  next_ = (next_ + 1) % logs_.size();
  reused.Append(path, line);
}

}  // namespace Log
