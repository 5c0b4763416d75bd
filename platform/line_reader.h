// Reads a file line by line in blocks, with memory that stays small
// whatever the file's or a line's length.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file_info.h"
#include "platform/file_number.h"
#include "platform/host_file.h"

namespace platform {

class FileLock;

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

  bool isOpen() const { return handle_.isOpen(); }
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
  FileHandle handle_;
  bool borrowed_ = false;  // handle_ belongs to a lock: it is read at explicit offsets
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

}  // namespace platform
