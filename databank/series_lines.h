// One read of a databank that finds the first line of every member of a
// numbered series (prefix1, prefix2, ...): what a query of each member
// would find, for all of them at once. A line is a member's when its key,
// trimmed and in capitals, is the prefix (trimmed at its start) in
// capitals followed by the member's number in decimal digits.
//
// A regular file of modest size is read whole and split here, several
// times faster than a LineReader hands out its lines; any other file is
// read by a LineReader, line by line, as a query reads it, so a failing
// open or read fails as a query's would. The failure is kept instead of
// thrown: the members read before it are known, and only a member the
// count must look for beyond it fails the count.
#pragma once

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/block_sizes.h"
#include "platform/file_info.h"

namespace Data {

// The largest file that is read whole; a larger one is read line by line.
inline constexpr uint64_t kMostWholeReadBytes = 8 * platform::kLineBlockBytes;

// An allocator that leaves new numbers unwritten: a member list grows to
// the room a read may fill without paying for a fill it overwrites at once.
template <class T>
struct LeftUnwritten : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = LeftUnwritten<U>;
  };
  LeftUnwritten() = default;
  template <class U>
  explicit LeftUnwritten(const LeftUnwritten<U>& /*other*/) {}
  template <class U>
  void construct(U* at) noexcept {
    ::new (static_cast<void*>(at)) U;
  }
  template <class U, class... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
};
using MemberList = std::vector<uint64_t, LeftUnwritten<uint64_t>>;

class SeriesLines {
 public:
  // Reads the file at path for the members of prefix; an empty path names
  // no file.
  SeriesLines(const std::string& path, std::string_view prefix);
  ~SeriesLines();
  SeriesLines(const SeriesLines&) = delete;
  SeriesLines& operator=(const SeriesLines&) = delete;

  // Whether a file was opened (no file, or a folder, is none); false too
  // when the open failed.
  bool opened() const { return opened_; }
  // The file as opened; only when opened.
  const platform::FileInfo& info() const { return info_; }
  int fileNumber() const { return fileNumber_; }

  // What a query of member n finds: found with a value (trimmed, possibly
  // empty), or not found. When the read failed before finding the member,
  // rethrows that failure.
  bool Find(int64_t n, std::string_view& value) const;
  // Rethrows the failure of the open or the read, if any.
  void RethrowFailure() const {
    if (failure_) std::rethrow_exception(failure_);
  }
  // Whether member n has a line with a value that is not empty; false also
  // where Find would throw.
  bool HasValue(int64_t n) const {
    return n >= 1 && static_cast<uint64_t>(n) <= members_.size() &&
           members_[static_cast<size_t>(n - 1)] < kEmpty;
  }
  // The first member from `from` (at least 1) up to end that has no value
  // (HasValue false), or end when every one of them has one.
  int64_t FirstWithoutValue(int64_t from, int64_t end) const {
    if (static_cast<uint64_t>(from) <= valuedRun_)
      return std::min(static_cast<int64_t>(valuedRun_) + 1, end);
    while (from < end && HasValue(from)) ++from;
    return from;
  }

 private:
  // A member's value starts at this offset of text_ (spaces passed over)
  // and ends at the next line end; with kEmpty added when it is empty, so
  // that a count need not look at the text; kAbsent when the file holds no
  // line of the member.
  static constexpr uint64_t kEmpty = uint64_t{1} << 63;
  static constexpr uint64_t kAbsent = UINT64_MAX;

  class Writer;

  void ReadWhole(std::string_view bytes);
  void ReadByLines(const std::string& path);
  void Finish();
  std::string_view ValueAt(uint64_t at) const;

  std::string upperPrefix_;  // the prefix, trimmed at its start, in capitals
  bool possible_ = true;     // false when no line can be a member's
  bool opened_ = false;
  platform::FileInfo info_;
  int fileNumber_ = 0;
  std::exception_ptr failure_;
  std::string_view text_;  // where the values live: the file's bytes, or values_
  std::string values_;     // values copied from lines read one by one, each ended by a LF
  // Members by number from 1, as long as they come in order; after the
  // first one out of order, the rest wait in late_ until the end.
  MemberList members_;
  std::vector<std::pair<uint64_t, uint64_t>> late_;
  uint64_t valuedRun_ = 0;  // members from 1 on that all have a value
};

}  // namespace Data
