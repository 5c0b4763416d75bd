// Files named by Windows path texts. Every open file holds a file number, the
// lowest free number from 1 in this process, which databank log lines show;
// the objects close their file and give the number back in their destructor,
// so a failure in the middle of an operation leaks neither.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/env.h"
#include "platform/host_file.h"

namespace platform {

class FileLock;

// One look at a file: what the host says of it, and whether it is there.
struct FileInfo : HostStat {
  FileInfo() = default;
  explicit FileInfo(const HostStat& stat) : HostStat(stat) {}

  bool exists() const { return kind != FileKind::kMissing; }
  bool isDirectory() const { return kind == FileKind::kFolder; }
  // A plain file: no folder, device, pipe or socket.
  bool isRegular() const { return kind == FileKind::kRegular; }
  bool IsFile() const { return exists() && !isDirectory(); }
};

// What a file that is not a regular file is, for failures: "a FIFO", ...
std::string KindName(FileKind kind);

// Fails, naming action and path, when info is a FIFO, socket or device: a
// look that would take one for an empty file refuses it instead.
void RefuseSpecialFile(const FileInfo& info, std::string_view action, std::string_view path);
// Fails likewise for a folder too: where a file the caller names must be a
// regular file or nothing (a databank).
void RefuseNotRegular(const FileInfo& info, std::string_view action, std::string_view path);

// One look at a file's metadata, following links. A missing file is no failure.
FileInfo Stat(std::string_view path);
// The same at a host path that LocateHostPath gave before, for a caller
// that looks at one file again and again; path names it in failures.
FileInfo StatLocated(const std::string& host, std::string_view path);
// True for an existing file; a folder of that name does not count. A file
// behind a folder that may not be searched counts as missing, not as a
// failure.
bool FileExists(std::string_view path);
// True when anything has the name path: a file, a folder, or a link, which
// is not followed, so a link that leads nowhere counts too.
bool NameTaken(std::string_view path);
// The file-name part of the existing file, as the file system spells it;
// empty when there is no such file.
std::string StoredFileName(std::string_view path);
// Renames a regular file; fails when the new name exists already.
void RenameFile(std::string_view from, std::string_view to);
// Deletes a name; a FIFO, socket or device is refused and stays.
void DeleteFile(std::string_view path);
// Fails, naming path and the host's reason, when this process may not open
// the existing file at path for writing.
void RefuseUnwritable(std::string_view path);
// This process's number, for names that must not clash between processes.
long ProcessId();
// The modification date and time as "mm-dd-yyyy hh:mm:ss" in local time.
std::string ModificationText(const FileInfo& info);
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

// Whether appends and in-place writes are flushed to the disk before they
// count as done. Replacing a whole file always flushes; these are left to
// the host's write-back unless TALV_FLUSH_WRITES is set to 1 (or yes, true).
bool FlushEveryWrite();
void SetFlushEveryWrite(bool flush);

// What OpenRegular gives for a path that names no file.
enum class Absent {
  kFail,
  kStayClosed,  // nothing at path: a closed file; a folder fails
};

// Opens the regular file at path, looked for without regard to letter case
// when the exact name is missing; with kOpenCreate a missing file is made.
// A FIFO, socket or device is refused at once with a failure that names
// action, path and what the file is; the open never waits and reads nothing.
// An open for writing in a folder that other users may write follows no
// link, creates only a file that did not exist, and takes only a regular
// file of this user's own with one name (shared_folder.h). info, when
// given, describes the file as opened.
HostFile OpenRegular(std::string_view path, unsigned flags, const char* action,
                     FileInfo* info = nullptr, Absent absent = Absent::kFail);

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
// is found cheaply) and memory stays small whatever the file's size. Only a
// read that gives nothing is the end: the host may give less than asked at
// any read (FUSE and network file systems do), and a read that fails fails
// the reader however many lines came before it.
class LineReader {
 public:
  // What the reader does when the path names no file.
  enum class Missing { kFail, kStayClosed };

  // Opens the file and holds its shared lock while it is open (file_lock.h).
  // With kStayClosed, a path that names nothing leaves the reader closed,
  // reading no lines, instead of failing; the caller learns it from isOpen()
  // without a look of its own. A folder is refused as any file that is not
  // a regular file is.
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
  // Like Next, but passes over the lines that do not hold text, which has no
  // CR or LF: the whole block is searched for it instead of splitting it
  // line by line. A search for a key gives a run of its bytes that have no
  // other case form. Cut lines are all given, as for NextHolding.
  bool NextHoldingText(std::string_view text, std::string_view& line);
  // Lines longer than bytes are handed out cut, so that memory stays bounded
  // whatever a line's length: Next and NextHolding give the line's first
  // bytes (at least bytes of them), lineCut() says so, and the rest is passed
  // over unread into memory unless the caller takes it with RestOfLine or
  // TakeRest before its next call. NextHolding gives every cut line, as a
  // mark may lie in its rest. Without this, every line comes whole.
  void HoldAtMost(size_t bytes) { holdLimit_ = bytes; }
  bool lineCut() const { return cut_; }
  // Hands the rest of a cut line to sink in pieces (null: passes over it).
  void RestOfLine(const std::function<void(std::string_view)>& sink);
  // Appends the rest of a cut line to text.
  void TakeRest(std::string& text);
  // Byte offset (from 0) where the last line returned starts.
  uint64_t lineStart() const { return lineStart_; }
  // Goes on reading from offset, which must be the start of a line (or the
  // file's length), as if the lines before it had been read: a scan that
  // knows where a line stands reads from there. endedWithLineEnd() then
  // tells of the byte before offset until more is read.
  void SeekTo(uint64_t offset);
  // Whether the last line returned had a line end.
  bool lineEnded() const { return lineEnded_; }
  // At the end: whether the file's last byte ends a line (true when empty).
  bool endedWithLineEnd() const { return lastByte_ == '\r' || lastByte_ == '\n'; }
  int fileNumber() const { return number_.value(); }

 private:
  static constexpr size_t kMaxMarks = 4;
  static constexpr size_t kUnknown = static_cast<size_t>(-1);

  bool Fill();
  void MakeBuffer();
  // NextHolding for marks that the block search cannot take.
  bool NextHoldingByLines(std::string_view marks, std::string_view& line);
  // Makes room in carry_ for more bytes of a line that crosses blocks.
  void GrowCarry(size_t more);
  // The length of a cut line's rest, read ahead without moving on.
  uint64_t LengthOfRest();
  // Ends carry_ at holdLimit_ bytes, leaving the line's rest unread: the
  // cut line.
  std::string_view Cut();
  // Passes over the LF of a CR LF whose CR ended the previous block.
  bool SkipLfOfCrLf();
  // The position of the next CR or LF at or after begin_ in the block, or end_.
  size_t NextLineEnd();
  // The line from begin_ to end, moving past its line end.
  std::string_view TakeLine(size_t end);
  // Moves to the start of the first line in the block that holds a mark,
  // or past the block's whole lines when none does; returns the mark's
  // position in the block, end_ when none, or kUnknown when it did not look.
  size_t SkipToMark();
  // SkipToMark for the text of NextHoldingText.
  size_t SkipToText(std::string_view text);
  // Moves begin_ to the start of the line that holds position at of the
  // block, or of the block's last line, which may go on in the next block.
  void SkipToLineOf(size_t at);
  // The next position of a mark at or after begin_ in the block, or end_.
  size_t FindMark();

  FileNumber number_;
  std::string path_;
  HostFile owned_;  // the reader's own open; closed when a lock's open is read
  int fd_ = -1;
  bool borrowed_ = false;  // fd_ belongs to a lock: it is read at explicit offsets
  bool sought_ = false;    // SeekTo was called: the file is read at explicit offsets
  uint64_t startAt_ = 0;   // where reading began
  FileInfo info_;
  std::unique_ptr<char[]> buffer_;
  size_t bufferSize_ = 0;  // as allocated; capacity_ is the part used
  size_t capacity_ = 0;
  size_t begin_ = 0;   // first unread byte in buffer_
  size_t end_ = 0;     // end of valid bytes in buffer_
  size_t nextLf_ = 0;  // position of the next LF at or after begin_, or end_ when none
  bool eof_ = false;
  bool pendingCr_ = false;  // a CR ended the previous buffer; a LF may follow
  char lastByte_ = '\n';    // the last byte read so far
  uint64_t consumed_ = 0;   // file offset of buffer_[0]
  uint64_t lineStart_ = 0;
  bool lineEnded_ = false;
  std::string carry_;
  size_t holdLimit_ = SIZE_MAX;  // longer lines are cut (HoldAtMost)
  bool cut_ = false;             // the last line was cut and its rest is unread
  std::string marks_;            // the marks NextHolding searches for
  // Per mark, its next position at or after begin_ in the block, end_ when
  // it has none there, or kUnknown before the first search in the block.
  size_t markAt_[kMaxMarks] = {kUnknown, kUnknown, kUnknown, kUnknown};
};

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

// Whether a write of size bytes at offset is done whole or not at all even
// when the process is killed in the middle of it. The host copies a write
// into a file one page at a time and stops for a fatal signal only between
// pages, so a write that lies within one page cannot be cut; a longer one
// must go through a staged file (staged_file.h).
bool WriteCannotTear(uint64_t offset, size_t size);

}  // namespace platform
