// Files named by Windows path texts. Every open file holds a file number, the
// lowest free number from 1 in this process, which databank log lines show;
// the objects close their file and give the number back in their destructor,
// so a failure in the middle of an operation leaks neither.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class FileLock;

struct FileInfo {
  bool exists = false;
  bool isDirectory = false;
  bool isRegular = false;  // a plain file (no folder, device or pipe)
  uint64_t length = 0;
  int64_t modifiedNs = 0;  // modification time, nanoseconds since the epoch
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t links = 0;  // how many names the file has

  bool IsFile() const { return exists && !isDirectory; }
};

// One look at a file's metadata. A missing file is no failure.
FileInfo Stat(std::string_view path);
// True for an existing file; a folder of that name does not count. A file
// behind a folder that may not be searched counts as missing, not as a
// failure.
bool FileExists(std::string_view path);
// The file-name part of the existing file, as the file system spells it;
// empty when there is no such file.
std::string StoredFileName(std::string_view path);
// Renames a file; fails when the new name exists already.
void RenameFile(std::string_view from, std::string_view to);
void DeleteFile(std::string_view path);
// Makes newName a second name of an existing file, failing when newName
// exists; where the file system cannot link, newName becomes a copy.
void LinkOrCopyExclusive(std::string_view existing, std::string_view newName);
// The same, but returns false, changing nothing, when newName exists.
[[nodiscard]] bool LinkOrCopyIfAbsent(std::string_view existing, std::string_view newName);
// Renames from over to in one step, replacing to when it exists.
void ReplaceFile(std::string_view from, std::string_view to);
// Sets the modification time, in nanoseconds since the epoch.
void SetModifiedNs(std::string_view path, int64_t modifiedNs);
// This process's number, for names that must not clash between processes.
long ProcessId();
// The modification date and time as "mm-dd-yyyy hh:mm:ss" in local time.
std::string ModificationText(const FileInfo& info);
// Appends text to a file in one open, write and close; creates the file.
void AppendToFile(std::string_view path, std::string_view text);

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

// Reads a file line by line. A line ends at CR LF, at a CR alone or at a LF
// alone; the last line may lack its end. The file is read in blocks of up
// to 128 KiB (a large file's first block is 4 KiB, so a line near its start
// is found cheaply), memory stays small whatever the file's size, and a
// read that returns less than asked of a regular file is taken as its end.
class LineReader {
 public:
  // What the reader does when the path names no file.
  enum class Missing { kFail, kStayClosed };

  // Opens the file. With kStayClosed, a path that names no file (nothing,
  // or a folder) leaves the reader closed, reading no lines, instead of
  // failing; the caller learns it from isOpen() without a look of its own.
  explicit LineReader(std::string_view path, Missing missing = Missing::kFail);
  // Reads the file that lock holds through the lock's own open, which stays
  // open: a writer holding a databank's lock reads it without opening it
  // again. info() is the file as the lock found it. path names the file in
  // failures.
  LineReader(const FileLock& lock, std::string_view path);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  bool isOpen() const { return fd_ >= 0; }
  // The open file as it was when opened: length, time and identity.
  const FileInfo& info() const { return info_; }

  // The next line without its end, valid until the next call; false at the
  // end of the file.
  bool Next(std::string_view& line);
  // Like Next, but passes over the lines that hold none of the bytes of
  // marks: up to four marks are searched for in the whole block instead of
  // splitting it line by line. A search for a key gives the case forms of
  // one of its characters, as no line without them can be the key's.
  // Without marks it is Next.
  bool NextHolding(std::string_view marks, std::string_view& line);
  // Byte offset (from 0) where the last line returned starts.
  uint64_t lineStart() const { return lineStart_; }
  // Whether the last line returned had a line end.
  bool lineEnded() const { return lineEnded_; }
  // At the end: whether the file's last byte ends a line (true when empty).
  bool endedWithLineEnd() const { return lastByte_ == '\r' || lastByte_ == '\n'; }
  int number() const { return number_.value(); }

 private:
  static constexpr size_t kMaxMarks = 4;
  static constexpr size_t kUnknown = static_cast<size_t>(-1);

  bool Fill();
  void MakeBuffer();
  // Moves to the start of the first line in the block that holds a mark,
  // or past the block's whole lines when none does; returns the mark's
  // position in the block, end_ when none, or kUnknown when it did not look.
  size_t SkipToMark();
  // The next position of a mark at or after begin_ in the block, or end_.
  size_t FindMark();

  FileNumber number_;
  std::string path_;
  int fd_ = -1;
  bool borrowed_ = false;  // fd_ belongs to a lock and is not closed here
  FileInfo info_;
  std::unique_ptr<char[]> buffer_;
  size_t bufferSize_ = 0;  // as allocated; capacity_ is the part used
  size_t capacity_ = 0;
  size_t begin_ = 0;   // first unread byte in buffer_
  size_t end_ = 0;     // end of valid bytes in buffer_
  size_t nextLf_ = 0;  // position of the next LF at or after begin_, or end_ when none
  bool eof_ = false;
  bool lastBlock_ = false;  // the last read was short: the file ends with this block
  bool pendingCr_ = false;  // a CR ended the previous buffer; a LF may follow
  char lastByte_ = '\n';    // the last byte read so far
  uint64_t consumed_ = 0;   // file offset of buffer_[0]
  uint64_t lineStart_ = 0;
  bool lineEnded_ = false;
  std::string carry_;
  std::string marks_;  // the marks NextHolding searches for
  // Per mark, its next position at or after begin_ in the block, end_ when
  // it has none there, or kUnknown before the first search in the block.
  size_t markAt_[kMaxMarks] = {kUnknown, kUnknown, kUnknown, kUnknown};
};

// A file opened for appending (created when missing).
class AppendFile {
 public:
  explicit AppendFile(std::string_view path);
  ~AppendFile();
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  void Write(std::string_view text);
  void Close();
  int number() const { return number_.value(); }

 private:
  FileNumber number_;
  std::string path_;
  int fd_ = -1;
};

// A file opened for reading and writing bytes at given offsets.
class ByteFile {
 public:
  explicit ByteFile(std::string_view path);
  ~ByteFile();
  ByteFile(const ByteFile&) = delete;
  ByteFile& operator=(const ByteFile&) = delete;

  // Reads up to size bytes at offset; returns how many were read.
  size_t ReadAt(uint64_t offset, char* data, size_t size);
  void WriteAt(uint64_t offset, std::string_view data);
  void Close();
  int number() const { return number_.value(); }

 private:
  FileNumber number_;
  std::string path_;
  int fd_ = -1;
};

}  // namespace platform
