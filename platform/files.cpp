#include "platform/files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <iterator>
#include <new>
#include <vector>

#include "platform/block_sizes.h"
#include "platform/either_case_search.h"
#include "platform/failure.h"
#include "platform/file_lock.h"
#include "platform/paths.h"

namespace platform {
namespace {

std::vector<bool>& UsedNumbers() {
  static std::vector<bool> used(1, true);  // number 0 is never handed out
  return used;
}

// With deniedIsAbsent, a folder on the way that may not be searched (EACCES)
// means no such file there, for a caller that only asks whether one exists.
bool StatHost(const std::string& host, struct stat& st, std::string_view path,
              bool deniedIsAbsent) {
  if (::stat(host.c_str(), &st) == 0) return true;
  if (errno == ENOENT || errno == ENOTDIR || (deniedIsAbsent && errno == EACCES)) return false;
  FailErrno("look at file", path, errno);
}

FileInfo InfoOf(const struct stat& st) {
  FileInfo info;
  info.exists = true;
  info.isDirectory = S_ISDIR(st.st_mode);
  info.isRegular = S_ISREG(st.st_mode);
  info.length = static_cast<uint64_t>(st.st_size);
  info.modifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  info.device = st.st_dev;
  info.inode = st.st_ino;
  info.links = st.st_nlink;
  return info;
}

int OpenRetrying(const std::string& host, int flags) {
  int fd;
  do {
    fd = ::open(host.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Opens the host file of a path text. The exact name is tried first; the
// file is looked for without regard to letter case (and, when creating,
// created) only when that name is missing, so the usual open is one call.
// With ifFile, a path that names no file or a folder gives -1 instead of a
// failure. The file as opened is described in info.
int OpenHost(std::string_view path, int flags, const char* action, FileInfo* info = nullptr,
             bool ifFile = false) {
  const bool creating = (flags & O_CREAT) != 0;
  std::string host = HostPathOf(path);
  int fd = -1;
  int error = 0;
  if (creating && !(flags & O_EXCL)) {
    fd = OpenRetrying(host, flags & ~O_CREAT);
    error = fd < 0 ? errno : 0;
  }
  if (fd < 0 && creating) {
    EnsureDriveFolder(path);
    host = LocateHostPath(path);
  }
  if (fd < 0) {
    fd = OpenRetrying(host, flags);
    error = fd < 0 ? errno : 0;
  }
  if (fd < 0 && !creating && (error == ENOENT || error == ENOTDIR)) {
    std::string located = LocateHostPath(path);
    if (located != host) {
      fd = OpenRetrying(located, flags);
      error = fd < 0 ? errno : 0;
    }
  }
  if (fd < 0) {
    if (ifFile && (error == ENOENT || error == ENOTDIR || error == EISDIR)) return -1;
    FailErrno(action, path, error);
  }
  // A folder cannot be opened for writing (EISDIR), so only a read needs
  // the look that tells a folder from a file.
  if (!info && (flags & O_ACCMODE) != O_RDONLY) return fd;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    error = errno;
    ::close(fd);
    FailErrno(action, path, error);
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    if (ifFile) return -1;
    Fail(action, path, "Is a directory");
  }
  if (info) *info = InfoOf(st);
  return fd;
}

void WriteAll(int fd, std::string_view text, std::string_view path, int64_t offset = -1) {
  const char* data = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t n = offset < 0 ? ::write(fd, data, left) : ::pwrite(fd, data, left, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      FailErrno("write", path, errno);
    }
    data += n;
    left -= static_cast<size_t>(n);
    if (offset >= 0) offset += n;
  }
}

void CloseChecked(int& fd, std::string_view path) {
  if (fd < 0) return;
  int result = ::close(fd);
  fd = -1;
  if (result != 0 && errno != EINTR) FailErrno("close", path, errno);
}

FileInfo LookAt(std::string_view path, bool deniedIsAbsent) {
  struct stat st;
  std::string host = HostPathOf(path);
  if (StatHost(host, st, path, deniedIsAbsent)) return InfoOf(st);
  std::string located = LocateHostPath(path);
  if (located != host && StatHost(located, st, path, deniedIsAbsent)) return InfoOf(st);
  return FileInfo{};
}

}  // namespace

FileInfo Stat(std::string_view path) {
  return LookAt(path, false);
}

bool FileExists(std::string_view path) {
  // A file behind a folder that may not be searched is none of ours to use:
  // a bare name looked up in such a working folder must not fail a write
  // to a file elsewhere.
  return !path.empty() && LookAt(path, true).IsFile();
}

std::string StoredFileName(std::string_view path) {
  if (!FileExists(path)) return "";
  std::string windows = WindowsFormOf(LocateHostPath(path));
  return windows.substr(windows.rfind('\\') + 1);
}

void RenameFile(std::string_view from, std::string_view to) {
  std::string hostFrom = LocateHostPath(from);
  std::string hostTo = LocateHostPath(to);
  if (::renameat2(AT_FDCWD, hostFrom.c_str(), AT_FDCWD, hostTo.c_str(), RENAME_NOREPLACE) == 0)
    return;
  if (errno != EINVAL && errno != ENOSYS)
    FailErrno("rename", std::string(from) + " to " + std::string(to), errno);
  // File systems without an exclusive rename: a hard link fails when the name exists.
  if (::link(hostFrom.c_str(), hostTo.c_str()) != 0)
    FailErrno("rename", std::string(from) + " to " + std::string(to), errno);
  if (::unlink(hostFrom.c_str()) != 0) FailErrno("rename", from, errno);
}

void DeleteFile(std::string_view path) {
  std::string host = LocateHostPath(path);
  if (::unlink(host.c_str()) != 0) FailErrno("delete", path, errno);
}

void LinkOrCopyExclusive(std::string_view existing, std::string_view newName) {
  if (!LinkOrCopyIfAbsent(existing, newName)) FailErrno("create swap file", newName, EEXIST);
}

bool LinkOrCopyIfAbsent(std::string_view existing, std::string_view newName) {
  std::string from = LocateHostPath(existing);
  std::string to = LocateHostPath(newName);
  if (::link(from.c_str(), to.c_str()) == 0) return true;
  int error = errno;
  if (error == EEXIST) return false;
  if (error != EPERM && error != EXDEV && error != EMLINK && error != ENOTSUP)
    FailErrno("create swap file", newName, error);
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) FailErrno("open for reading", existing, errno);
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (out < 0) {
    error = errno;
    ::close(in);
    if (error == EEXIST) return false;
    FailErrno("create swap file", newName, error);
  }
  char buffer[kCopyBlockBytes];
  ssize_t n;
  try {
    while ((n = ::read(in, buffer, sizeof buffer)) != 0) {
      if (n < 0) {
        if (errno == EINTR) continue;
        FailErrno("read", existing, errno);
      }
      WriteAll(out, std::string_view(buffer, static_cast<size_t>(n)), newName);
    }
  } catch (...) {
    ::close(in);
    ::close(out);
    ::unlink(to.c_str());
    throw;
  }
  ::close(in);
  CloseChecked(out, newName);
  return true;
}

void ReplaceFile(std::string_view from, std::string_view to) {
  std::string hostFrom = LocateHostPath(from);
  std::string hostTo = LocateHostPath(to);
  if (::rename(hostFrom.c_str(), hostTo.c_str()) != 0)
    FailErrno("replace", std::string(to) + " by " + std::string(from), errno);
}

void SetModifiedNs(std::string_view path, int64_t modifiedNs) {
  std::string host = LocateHostPath(path);
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;  // the access time stays
  times[1].tv_sec = static_cast<time_t>(modifiedNs / 1'000'000'000);
  times[1].tv_nsec = static_cast<long>(modifiedNs % 1'000'000'000);
  if (::utimensat(AT_FDCWD, host.c_str(), times, 0) != 0)
    FailErrno("set modification time", path, errno);
}

long ProcessId() {
  return static_cast<long>(::getpid());
}

std::string ModificationText(const FileInfo& info) {
  time_t seconds = static_cast<time_t>(info.modifiedNs / 1'000'000'000);
  struct tm local;
  localtime_r(&seconds, &local);
  char text[64];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d %02d:%02d:%02d", local.tm_mon + 1, local.tm_mday,
                local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

void AppendToFile(std::string_view path, std::string_view text) {
  AppendFile file(path);
  file.Write(text);
  file.Close();
}

FileNumber::FileNumber() {
  auto& used = UsedNumbers();
  size_t n = 1;
  while (n < used.size() && used[n]) ++n;
  if (n == used.size()) used.push_back(false);
  used[n] = true;
  value_ = static_cast<int>(n);
}

FileNumber::~FileNumber() {
  UsedNumbers()[static_cast<size_t>(value_)] = false;
}

LineReader::LineReader(std::string_view path, Missing missing) : path_(path) {
  fd_ = OpenHost(path, O_RDONLY, "open for reading", &info_, missing == Missing::kStayClosed);
  if (fd_ < 0) {
    eof_ = true;
    return;
  }
  MakeBuffer();
}

LineReader::LineReader(const FileLock& lock, std::string_view path)
    : path_(path), fd_(lock.fd()), borrowed_(true) {
  // The lock looked at the file when it was taken; nobody of this system
  // has written it since.
  info_.exists = true;
  info_.isRegular = lock.isRegular();
  info_.length = lock.length();
  info_.modifiedNs = lock.modifiedNs();
  info_.device = lock.device();
  info_.inode = lock.inode();
  MakeBuffer();
}

namespace {

// The block of the last reader that ended, kept for the next one: a large
// block allocated afresh for every scan would cost the host's page faults
// each time. At most one block of kLineBlockBytes is kept.
struct SpareBlock {
  std::unique_ptr<char[]> data;
  size_t size = 0;
};

SpareBlock& Spare() {
  static SpareBlock spare;
  return spare;
}

}  // namespace

void LineReader::MakeBuffer() {
  // Small files get a small buffer: a query of a short databank should not pay
  // for a large allocation. One byte more than the file lets the first read
  // come back short, which ends a regular file without another read.
  capacity_ = static_cast<size_t>(std::min<uint64_t>(info_.length + 1, kLineBlockBytes));
  capacity_ = std::max<size_t>(capacity_, 512);
  SpareBlock& spare = Spare();
  if (spare.size >= capacity_) {
    buffer_ = std::move(spare.data);
    bufferSize_ = spare.size;
    spare.size = 0;
  } else {
    buffer_.reset(new char[capacity_]);
    bufferSize_ = capacity_;
  }
}

LineReader::~LineReader() {
  if (fd_ >= 0 && !borrowed_) ::close(fd_);
  SpareBlock& spare = Spare();
  if (buffer_ && bufferSize_ > spare.size) {
    spare.data = std::move(buffer_);
    spare.size = bufferSize_;
  }
}

bool LineReader::Fill() {
  if (eof_) return false;
  if (lastBlock_) {
    eof_ = true;
    return false;
  }
  // A file larger than the buffer is first read in a small block, so a key
  // near its start costs little more than in a small file.
  const size_t asked =
      consumed_ == 0 && end_ == 0 && info_.length >= capacity_ ? kFirstReadBytes : capacity_;
  consumed_ += end_;
  begin_ = end_ = 0;
  ssize_t n;
  do {
    // A borrowed open is read at explicit offsets: its position is not ours.
    n = borrowed_ ? ::pread(fd_, buffer_.get(), asked, static_cast<off_t>(consumed_))
                  : ::read(fd_, buffer_.get(), asked);
  } while (n < 0 && errno == EINTR);
  if (n < 0) FailErrno("read", path_, errno);
  if (n == 0) {
    eof_ = true;
    return false;
  }
  end_ = static_cast<size_t>(n);
  nextLf_ = 0;
  std::fill(std::begin(markAt_), std::end(markAt_), kUnknown);
  lastByte_ = buffer_[end_ - 1];
  // A regular file gives less than asked only at its end.
  lastBlock_ = end_ < asked && info_.isRegular;
  return true;
}

size_t LineReader::FindMark() {
  const char* base = buffer_.get();
  // Two marks that differ in the bit 0x20 alone (the case forms of a letter)
  // are found together in one pass: with that bit set, both are the same.
  EitherCaseSearch search = EitherCaseSearchOfThisProcessor();
  if (marks_.size() == 2 && (marks_[0] ^ marks_[1]) == 0x20 && search) {
    if (markAt_[0] == kUnknown || markAt_[0] < begin_) {
      const char* at = search(base + begin_, base + end_, static_cast<char>(marks_[0] | 0x20));
      markAt_[0] = static_cast<size_t>(at - base);
    }
    return markAt_[0];
  }
  // Each mark's next place is kept, so a mark that many lines hold does not
  // make the others be searched for again at every line.
  size_t mark = end_;
  for (size_t i = 0; i < marks_.size(); ++i) {
    if (markAt_[i] == kUnknown || markAt_[i] < begin_) {
      const void* at = std::memchr(base + begin_, marks_[i], end_ - begin_);
      markAt_[i] = at ? static_cast<size_t>(static_cast<const char*>(at) - base) : end_;
    }
    mark = std::min(mark, markAt_[i]);
  }
  return mark;
}

size_t LineReader::SkipToMark() {
  if (pendingCr_ || begin_ >= end_) return kUnknown;
  const char* base = buffer_.get();
  const size_t mark = FindMark();
  // The line that holds the mark starts after the last line end before it;
  // without a mark, the block's last line may go on in the next block.
  size_t start = mark;
  while (start > begin_ && base[start - 1] != '\n' && base[start - 1] != '\r') --start;
  if (start > begin_) {
    begin_ = start;
    pendingCr_ = begin_ == end_ && base[end_ - 1] == '\r';
  }
  return mark;
}

bool LineReader::NextHolding(std::string_view marks, std::string_view& line) {
  if (marks.empty()) return Next(line);
  // Marks the block search cannot take are looked for line by line.
  if (marks.size() > kMaxMarks || marks.find_first_of("\r\n") != std::string_view::npos) {
    while (Next(line))
      if (line.find_first_of(marks) != std::string_view::npos) return true;
    return false;
  }
  if (marks != marks_) {
    marks_.assign(marks);
    std::fill(std::begin(markAt_), std::end(markAt_), kUnknown);
  }
  for (;;) {
    const size_t mark = SkipToMark();
    const size_t lineAt = begin_;
    if (!Next(line)) return false;
    // A line taken whole from the block holds a mark exactly when the first
    // mark found lies in its span; a line across a block's edge is searched.
    if (mark != kUnknown && line.data() == buffer_.get() + lineAt && mark < begin_) {
      if (mark - lineAt < line.size()) return true;
      continue;
    }
    for (char m : marks_)
      if (std::memchr(line.data(), m, line.size())) return true;
  }
}

// A line is held whole, so one longer than memory allows fails here as a
// read of this file rather than as a bare allocation failure.
bool LineReader::Next(std::string_view& line) try {
  carry_.clear();
  bool started = false;
  bool crossed = false;
  for (;;) {
    if (begin_ == end_ && !Fill()) {
      if (!started) return false;
      line = carry_;
      lineEnded_ = false;
      return true;
    }
    if (pendingCr_) {
      pendingCr_ = false;
      if (buffer_[begin_] == '\n') {
        ++begin_;
        continue;
      }
    }
    if (!started) {
      lineStart_ = consumed_ + begin_;
      started = true;
    }
    const char* base = buffer_.get();
    if (nextLf_ < begin_ || (nextLf_ == 0 && begin_ == 0)) {
      const void* lf = std::memchr(base + begin_, '\n', end_ - begin_);
      nextLf_ = lf ? static_cast<size_t>(static_cast<const char*>(lf) - base) : end_;
    }
    const void* cr = std::memchr(base + begin_, '\r', nextLf_ - begin_);
    size_t stop = cr ? static_cast<size_t>(static_cast<const char*>(cr) - base) : nextLf_;
    if (stop == end_) {
      carry_.append(base + begin_, end_ - begin_);
      begin_ = end_;
      crossed = true;
      continue;
    }
    std::string_view piece(base + begin_, stop - begin_);
    begin_ = stop + 1;
    if (base[stop] == '\r') {
      if (begin_ < end_) {
        if (base[begin_] == '\n') ++begin_;
      } else {
        pendingCr_ = true;
      }
    }
    lineEnded_ = true;
    if (crossed) {
      carry_.append(piece);
      line = carry_;
    } else {
      line = piece;
    }
    return true;
  }
} catch (const std::bad_alloc&) {
  Fail("read", path_, "a line is too long to hold in memory");
}

AppendFile::AppendFile(std::string_view path) : path_(path) {
  fd_ = OpenHost(path, O_WRONLY | O_APPEND | O_CREAT, "open for appending");
}

AppendFile::~AppendFile() {
  if (fd_ >= 0) ::close(fd_);
}

void AppendFile::Write(std::string_view text) {
  WriteAll(fd_, text, path_);
}

void AppendFile::Close() {
  CloseChecked(fd_, path_);
}

ByteFile::ByteFile(std::string_view path) : path_(path) {
  fd_ = OpenHost(path, O_RDWR, "open for reading and writing");
}

ByteFile::~ByteFile() {
  if (fd_ >= 0) ::close(fd_);
}

size_t ByteFile::ReadAt(uint64_t offset, char* data, size_t size) {
  size_t total = 0;
  while (total < size) {
    ssize_t n = ::pread(fd_, data + total, size - total, static_cast<off_t>(offset + total));
    if (n < 0) {
      if (errno == EINTR) continue;
      FailErrno("read", path_, errno);
    }
    if (n == 0) break;
    total += static_cast<size_t>(n);
  }
  return total;
}

void ByteFile::WriteAt(uint64_t offset, std::string_view data) {
  WriteAll(fd_, data, path_, static_cast<int64_t>(offset));
}

void ByteFile::Close() {
  CloseChecked(fd_, path_);
}

}  // namespace platform
