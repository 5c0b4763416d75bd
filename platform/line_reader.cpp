#include "platform/line_reader.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

#include "platform/block_sizes.h"
#include "platform/either_case_search.h"
#include "platform/failure.h"
#include "platform/file_lock.h"
#include "platform/open_regular.h"
#include "platform/state.h"
#include "platform/text_search.h"

namespace platform {

LineReader::LineReader(std::string_view path, Missing missing) : path_(path) {
  owned_ = OpenRegular(path, kOpenRead, "open for reading", &info_,
                       missing == Missing::kStayClosed ? Absent::kStayClosed : Absent::kFail);
  handle_ = owned_.handle();
  if (!handle_.isOpen()) {
    eof_ = true;
    return;
  }
  LockForReading(owned_, info_);
  MakeBuffer();
}

LineReader::LineReader(const FileLock& lock, std::string_view path)
    : path_(path), handle_(lock.handle()), borrowed_(true) {
  // The lock looked at the file when it was taken; nobody of this system
  // has written it since.
  info_ = lock.info();
  MakeBuffer();
}

namespace {

// The block of the last reader that ended, kept for the next one; at most
// one block of kLineBlockBytes is kept.
SpareBlock& Spare() {
  return state().lineBlock;
}

}  // namespace

void LineReader::MakeBuffer() {
  // Small files get a small buffer: a query of a short databank should not pay
  // for a large allocation. One byte more than the file lets the first read
  // take it whole; the next read, which gives nothing, is its end.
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
  SpareBlock& spare = Spare();
  if (buffer_ && bufferSize_ > spare.size) {
    spare.data = std::move(buffer_);
    spare.size = bufferSize_;
  }
}

bool LineReader::Fill() {
  if (eof_) return false;
  // A file larger than the buffer is first read in a small block, so a key
  // near its start costs little more than in a small file.
  const size_t asked =
      consumed_ == startAt_ && end_ == 0 && info_.length >= capacity_ ? kFirstReadBytes : capacity_;
  consumed_ += end_;
  begin_ = end_ = 0;
  size_t n = 0;
  // A borrowed open is read at explicit offsets: its position is not ours.
  const int64_t at = borrowed_ || sought_ ? static_cast<int64_t>(consumed_) : -1;
  if (HostError error = CurrentEnv().Read(handle_, buffer_.get(), asked, at, n))
    FailHost("read", path_, error);
  if (n == 0) {
    eof_ = true;
    return false;
  }
  end_ = n;
  nextLf_ = 0;
  std::fill(std::begin(markAt_), std::end(markAt_), kUnknown);
  lastByte_ = buffer_[end_ - 1];
  return true;
}

void LineReader::SeekTo(uint64_t offset) {
  if (!handle_.isOpen()) return;
  cut_ = pendingCr_ = eof_ = false;
  carry_.clear();
  begin_ = end_ = nextLf_ = 0;
  std::fill(std::begin(markAt_), std::end(markAt_), kUnknown);
  consumed_ = startAt_ = offset;
  sought_ = true;
  lastByte_ = '\n';
  size_t n = 0;
  if (offset == 0) return;
  if (HostError error =
          CurrentEnv().Read(handle_, &lastByte_, 1, static_cast<int64_t>(offset - 1), n))
    FailHost("read", path_, error);
  if (n == 0) lastByte_ = '\n';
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
  const size_t mark = FindMark();
  SkipToLineOf(mark);
  return mark;
}

void LineReader::SkipToLineOf(size_t at) {
  // The line that holds it starts after the last line end before it;
  // without it, the block's last line may go on in the next block.
  const char* base = buffer_.get();
  size_t start = at;
  while (start > begin_ && base[start - 1] != '\n' && base[start - 1] != '\r') --start;
  if (start > begin_) {
    begin_ = start;
    pendingCr_ = begin_ == end_ && base[end_ - 1] == '\r';
  }
}

size_t LineReader::SkipToText(std::string_view text) {
  if (pendingCr_ || begin_ >= end_) return kUnknown;
  const char* base = buffer_.get();
  const char* at = FindText(base + begin_, base + end_, text);
  const size_t found = at ? static_cast<size_t>(at - base) : end_;
  SkipToLineOf(found);
  return found;
}

bool LineReader::NextHoldingText(std::string_view text, std::string_view& line) {
  if (text.empty()) return Next(line);
  if (cut_) RestOfLine(nullptr);
  const bool byLines = text.find_first_of("\r\n") != std::string_view::npos;
  for (;;) {
    const size_t found = byLines ? kUnknown : SkipToText(text);
    const size_t lineAt = begin_;
    if (!Next(line)) return false;
    if (cut_) return true;
    // A line taken whole from the block holds the text exactly when the
    // text found starts in its span; a line across a block's edge is searched.
    if (found != kUnknown && line.data() == buffer_.get() + lineAt && found < begin_) {
      if (found - lineAt < line.size()) return true;
      continue;
    }
    if (line.find(text) != std::string_view::npos) return true;
  }
}

bool LineReader::NextHoldingByLines(std::string_view marks, std::string_view& line) {
  while (Next(line))
    if (cut_ || line.find_first_of(marks) != std::string_view::npos) return true;
  return false;
}

bool LineReader::NextHolding(std::string_view marks, std::string_view& line) {
  if (marks.empty()) return Next(line);
  // The rest of a cut line is passed over before the block is searched.
  if (cut_) RestOfLine(nullptr);
  // Marks the block search cannot take are looked for line by line.
  if (marks.size() > kMaxMarks || marks.find_first_of("\r\n") != std::string_view::npos)
    return NextHoldingByLines(marks, line);
  if (marks != marks_) {
    marks_.assign(marks);
    std::fill(std::begin(markAt_), std::end(markAt_), kUnknown);
  }
  for (;;) {
    const size_t mark = SkipToMark();
    const size_t lineAt = begin_;
    if (!Next(line)) return false;
    if (cut_) return true;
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

bool LineReader::SkipLfOfCrLf() {
  if (!pendingCr_) return false;
  pendingCr_ = false;
  if (buffer_[begin_] != '\n') return false;
  ++begin_;
  return true;
}

size_t LineReader::NextLineEnd() {
  const char* base = buffer_.get();
  if (nextLf_ < begin_ || (nextLf_ == 0 && begin_ == 0)) {
    const void* lf = std::memchr(base + begin_, '\n', end_ - begin_);
    nextLf_ = lf ? static_cast<size_t>(static_cast<const char*>(lf) - base) : end_;
  }
  const void* cr = std::memchr(base + begin_, '\r', nextLf_ - begin_);
  return cr ? static_cast<size_t>(static_cast<const char*>(cr) - base) : nextLf_;
}

std::string_view LineReader::TakeLine(size_t end) {
  const char* base = buffer_.get();
  std::string_view piece(base + begin_, end - begin_);
  begin_ = end + 1;
  if (base[end] == '\r') {
    // A CR LF ends the line once; the LF may come with the next block.
    if (begin_ == end_) {
      pendingCr_ = true;
    } else if (base[begin_] == '\n') {
      ++begin_;
    }
  }
  lineEnded_ = true;
  return piece;
}

namespace {

// Gives text room for size bytes exactly: a reserve may double the room
// instead, which for a long line means holding it nearly twice.
void MakeRoom(std::string& text, size_t size) {
  if (size <= text.capacity()) return;
  std::string sized;
  sized.reserve(size);
  sized.append(text);
  text.swap(sized);
}

}  // namespace

void LineReader::GrowCarry(size_t more) {
  const size_t needed = carry_.size() + more;
  if (needed <= carry_.capacity()) return;
  // Doubled as usual, but never beyond what the rest of the file can add: a
  // line that runs to the end of a large file is held once, not twice.
  const uint64_t read = consumed_ + end_;
  const uint64_t rest = info_.length > read ? info_.length - read : 0;
  const uint64_t most = needed + rest;
  MakeRoom(carry_,
           static_cast<size_t>(std::min<uint64_t>(std::max(needed, 2 * carry_.capacity()), most)));
}

uint64_t LineReader::LengthOfRest() {
  const size_t inBlock = NextLineEnd() - begin_;
  if (begin_ + inBlock < end_ || eof_) return inBlock;
  // Read ahead at explicit offsets, which leave the reader's place alone.
  std::unique_ptr<char[]> block(new char[kLineBlockBytes]);
  uint64_t length = inBlock;
  for (int64_t at = static_cast<int64_t>(consumed_ + end_);;) {
    size_t n = 0;
    if (HostError error = CurrentEnv().Read(handle_, block.get(), kLineBlockBytes, at, n))
      FailHost("read", path_, error);
    if (n == 0) return length;
    const std::string_view got(block.get(), n);
    const size_t end = got.find_first_of("\r\n");
    if (end != std::string_view::npos) return length + end;
    length += n;
    at += static_cast<int64_t>(n);
  }
}

// A line is held whole, so one longer than memory allows fails here as a
// read of this file rather than as a bare allocation failure.
bool LineReader::Next(std::string_view& line) try {
  if (cut_) RestOfLine(nullptr);
  carry_.clear();
  bool started = false;
  bool crossed = false;  // the line began in an earlier block: it is in carry_
  for (;;) {
    if (begin_ == end_ && !Fill()) {
      // The last line of a file without its line end.
      if (started) line = carry_;
      lineEnded_ = false;
      return started;
    }
    if (SkipLfOfCrLf()) continue;
    if (!started) {
      lineStart_ = consumed_ + begin_;
      started = true;
    }
    const size_t end = NextLineEnd();
    if (end == end_) {
      const size_t piece = end_ - begin_;
      if (carry_.size() + piece > holdLimit_) {
        line = Cut();
        return true;
      }
      GrowCarry(piece);
      carry_.append(buffer_.get() + begin_, piece);
      begin_ = end_;
      crossed = true;
      continue;
    }
    const std::string_view piece = TakeLine(end);
    line = crossed ? std::string_view(carry_.append(piece)) : piece;
    return true;
  }
} catch (const std::bad_alloc&) {
  Fail("read", path_, "a line is too long to hold in memory");
}

std::string_view LineReader::Cut() {
  // The line goes on beyond what is held: its first bytes stand for it.
  const size_t taken = holdLimit_ > carry_.size() ? holdLimit_ - carry_.size() : 0;
  carry_.append(buffer_.get() + begin_, taken);
  begin_ += taken;
  cut_ = true;
  lineEnded_ = false;
  return carry_;
}

void LineReader::RestOfLine(const std::function<void(std::string_view)>& sink) {
  if (!cut_) return;
  cut_ = false;
  for (;;) {
    if (begin_ == end_ && !Fill()) {
      lineEnded_ = false;
      return;
    }
    const size_t end = NextLineEnd();
    if (end == end_) {
      if (sink) sink(std::string_view(buffer_.get() + begin_, end_ - begin_));
      begin_ = end_;
      continue;
    }
    const std::string_view piece = TakeLine(end);
    if (sink) sink(piece);
    return;
  }
}

void LineReader::TakeRest(std::string& text) {
  if (!cut_) return;
  // Sized once to the line's length, learned by reading ahead: growing it
  // piece by piece would hold it once more at the last copy.
  MakeRoom(text, text.size() + static_cast<size_t>(LengthOfRest()));
  RestOfLine([&](std::string_view piece) {
    // Should the line have grown since, as carry_ is: no further than the
    // file's rest can fill.
    const size_t needed = text.size() + piece.size();
    if (needed > text.capacity()) {
      const uint64_t read = consumed_ + end_;
      const uint64_t most = needed + (info_.length > read ? info_.length - read : 0);
      MakeRoom(text, static_cast<size_t>(
                         std::min<uint64_t>(std::max(needed, 2 * text.capacity()), most)));
    }
    text.append(piece);
  });
}

}  // namespace platform
