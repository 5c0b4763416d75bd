#include "databank/series_lines.h"
#include "platform/line_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <limits>

#include "databank/key_marks.h"
#include "databank/text.h"
#include "platform/block_sizes.h"
#include "platform/failure.h"
#include "platform/line_end_bits.h"
#include "platform/whole_file.h"

namespace Data {
namespace {

using text::TrimView;

// No member beyond this is ever asked for: the count stops there.
constexpr uint64_t kLastMember = std::numeric_limits<int32_t>::max();
// A member's number has at most this many digits (kLastMember has ten).
constexpr size_t kMostDigits = 10;

const std::array<char, 256>& Capitals() {
  static const std::array<char, 256> table = [] {
    std::array<char, 256> t;
    for (int b = 0; b < 256; ++b) t[static_cast<size_t>(b)] = text::UpperChar(static_cast<char>(b));
    return t;
  }();
  return table;
}

// Matches a member's key where a line starts: spaces, the prefix in any
// case, the member's number, spaces, "=". Returns that "=", or null at the
// first byte that does not fit (which may be the line's end: end may lie
// beyond the line, as no byte of a line end fits).
const char* MatchKey(const char* p, const char* end, const std::string& upperPrefix, uint64_t& n) {
  while (p < end && *p == ' ') ++p;
  if (static_cast<size_t>(end - p) <= upperPrefix.size()) return nullptr;
  const std::array<char, 256>& capitals = Capitals();
  for (char wanted : upperPrefix) {
    if (capitals[static_cast<unsigned char>(*p)] != wanted) return nullptr;
    ++p;
  }
  // The decimal digits of a number from 1: no sign, no leading zero.
  if (*p < '1' || *p > '9') return nullptr;
  const char* digits = p;
  n = 0;
  for (; p < end && *p >= '0' && *p <= '9'; ++p) {
    if (static_cast<size_t>(p - digits) == kMostDigits) return nullptr;
    n = n * 10 + static_cast<uint64_t>(*p - '0');
  }
  while (p < end && *p == ' ') ++p;
  return p < end && *p == '=' ? p : nullptr;
}

// Whether head, the first part of a long line that holds no "=", could
// begin a key that MatchKey takes once the line is whole.
bool MayBeginMember(std::string_view head, const std::string& upperPrefix) {
  head.remove_prefix(std::min(head.find_first_not_of(' '), head.size()));
  const size_t compared = std::min(head.size(), upperPrefix.size());
  const std::array<char, 256>& capitals = Capitals();
  for (size_t i = 0; i < compared; ++i)
    if (capitals[static_cast<unsigned char>(head[i])] != upperPrefix[i]) return false;
  head.remove_prefix(compared);
  size_t digits = 0;
  while (digits < head.size() && head[digits] >= '0' && head[digits] <= '9') ++digits;
  return head.find_first_not_of(' ', digits) == std::string_view::npos;
}

// MatchKey of the line the reader gave; a long line that is a member's, or
// may be once whole, is taken whole into whole first, and line shows it.
const char* MatchLine(platform::LineReader& reader, std::string_view& line, std::string& whole,
                      const std::string& upperPrefix, uint64_t& n) {
  const char* eq = MatchKey(line.data(), line.data() + line.size(), upperPrefix, n);
  if (!reader.lineCut()) return eq;
  const bool keyInHead = line.find('=') != std::string_view::npos;
  if (!eq && (keyInHead || !MayBeginMember(line, upperPrefix))) return nullptr;
  whole.assign(line);
  reader.TakeRest(whole);
  line = whole;
  return MatchKey(line.data(), line.data() + line.size(), upperPrefix, n);
}

const char* PastSpaces(const char* p, const char* end) {
  while (p < end && *p == ' ') ++p;
  return p;
}

// A word of eight bytes as they lie in memory, whatever the byte order.
uint64_t WordAt(const char* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// Where byte k of a word lies in its value.
int ShiftOf(size_t k) {
  return static_cast<int>(std::endian::native == std::endian::little ? 8 * k : 56 - 8 * k);
}

// A word whose first length bytes are all ones.
uint64_t MaskOf(size_t length) {
  if (length >= 8) return ~uint64_t{0};
  if (length == 0) return 0;
  return std::endian::native == std::endian::little ? (uint64_t{1} << (8 * length)) - 1
                                                    : ~(~uint64_t{0} >> (8 * length));
}

// A number's digits followed by "=", as the first bytes of a word, and how
// many digits; a number of more than seven digits fills the word.
struct Digits {
  uint64_t word;
  uint64_t count;
};

Digits DigitsOf(uint64_t n) {
  char chars[24] = {};
  char* last = std::to_chars(chars, chars + 20, n).ptr;  // 20: the most a number has
  *last = '=';
  return {WordAt(chars) & MaskOf(static_cast<size_t>(last - chars) + 1),
          static_cast<uint64_t>(last - chars)};
}

// The key the next member's line most likely starts with: the last
// member's prefix as its line spelled it, the next number and "=". Two
// compares of eight bytes each tell whether a line starts with it, where
// matching a key byte by byte costs several times more. A line that does
// not is matched in full; so is every line of a prefix longer than eight
// bytes or a number longer than seven digits. Its few words are meant to
// stay in registers while a scan runs: it changes in place as it counts,
// and is otherwise made anew by value, never handed out by address.
class ExpectedKey {
 public:
  // Member n + 1, expected after member n whose line spelled the prefix so.
  static ExpectedKey After(const char* spelled, size_t prefixLength, uint64_t n) {
    ExpectedKey key;
    key.prefixLength_ = prefixLength;
    key.prefixMask_ = MaskOf(prefixLength);
    char bytes[8] = {};  // the line may end within eight bytes
    std::memcpy(bytes, spelled, std::min<size_t>(prefixLength, 8));
    key.prefix_ = WordAt(bytes) & key.prefixMask_;
    return Numbered(key, n + 1);
  }

  // Whether the line at p starts with the key; at least 16 bytes follow p.
  bool StartsAt(const char* p) const {
    return active_ && (WordAt(p) & prefixMask_) == prefix_ &&
           (WordAt(p + prefixLength_) & digitsMask_) == digits_;
  }
  size_t length() const { return length_; }
  uint64_t member() const { return n_; }

  // The member after: the digits counted up in place, a carry past each
  // nine, and only a number that gains a digit spelled anew.
  void Next() {
    ++n_;
    for (size_t k = digitCount_; k-- > 0;) {
      const int shift = ShiftOf(k);
      if (((digits_ >> shift) & 0xFF) != '9') {
        digits_ += uint64_t{1} << shift;
        return;
      }
      digits_ -= uint64_t{'9' - '0'} << shift;
    }
    *this = Numbered(*this, n_);
  }

 private:
  // The key of the same prefix for member n.
  static ExpectedKey Numbered(ExpectedKey key, uint64_t n) {
    const Digits d = DigitsOf(n);
    key.n_ = n;
    key.active_ = key.prefixLength_ <= 8 && d.count + 1 <= 8;
    key.length_ = key.prefixLength_ + d.count + 1;
    key.digits_ = d.word;
    key.digitsMask_ = MaskOf(d.count + 1);
    key.digitCount_ = static_cast<size_t>(d.count);
    return key;
  }

  bool active_ = false;
  size_t prefixLength_ = 0;
  size_t length_ = 0;  // of the prefix, the digits and "="
  uint64_t n_ = 0;     // the member expected
  uint64_t prefix_ = 0, prefixMask_ = 0;
  uint64_t digits_ = 0, digitsMask_ = 0;  // the number's digits and "="
  size_t digitCount_ = 0;
};

// Marks the line ends of the blocks of 64 bytes from block on: the whole
// blocks, as many as one call marks; else the last block, short of 64
// bytes or empty, whose end (the text's) is marked too, as it ends the
// last line. Returns how many blocks it marked.
size_t MarkBlocks(platform::LineEndMarker mark, const char* block, const char* end,
                  uint64_t* bits) {
  const size_t whole = static_cast<size_t>(end - block) / 64;
  if (whole > 0) {
    const size_t blocks = std::min(whole, platform::kMostMarkedBlocks);
    mark(block, blocks, bits);
    return blocks;
  }
  const size_t rest = static_cast<size_t>(end - block);
  char last[64] = {};  // no line end among the bytes past the text
  std::memcpy(last, block, rest);
  mark(last, 1, bits);
  bits[0] |= uint64_t{1} << rest;
  return 1;
}

// The member list of the last read, kept for the next: a count at every
// page of the wizard should not pay for growing a fresh one each time (and
// a large one costs the host's page faults too).
MemberList& SpareMembers() {
  static MemberList spare;
  return spare;
}

}  // namespace

// Writes the members a read finds into the list. The count of members in
// order lives here, where a scan keeps it in a register: kept in the list,
// each line would wait for the store of the line before.
class SeriesLines::Writer {
 public:
  explicit Writer(SeriesLines& lines) : lines_(lines), room_(RoomOf(lines.members_, 256)) {}
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  // Leaves the list as long as what was written, however the read ends.
  ~Writer() {
    lines_.members_.resize(known_);  // smaller: nothing is allocated
    lines_.valuedRun_ = valued_;
  }

  // Takes member n's line, whose value starts at offset value of the text;
  // false when the line was not kept. In order, a member follows the last
  // one known; a later line of a known member changes nothing. After the
  // first member out of order, the order of the lines decides at the end
  // which line of a member came first.
  bool Add(uint64_t n, uint64_t value, bool empty) {
    if (empty) value |= kEmpty;
    if (inOrder_ && n == known_ + 1 && n <= kLastMember) {
      if (known_ == room_.size) room_ = RoomOf(lines_.members_, 2 * room_.size);
      valued_ += static_cast<uint64_t>(valued_ == known_ && !empty);
      room_.list[known_++] = value;
      return true;
    }
    if (n <= known_ || n > kLastMember) return false;
    inOrder_ = false;
    lines_.late_.emplace_back(n, value);
    return true;
  }

 private:
  // The list's room, at least `least` numbers (its whole capacity, which
  // costs no writes), as the two words a scan keeps in registers.
  struct Room {
    uint64_t* list;
    size_t size;
  };
  static Room RoomOf(MemberList& members, size_t least) {
    members.resize(std::max(least, members.capacity()));
    return {members.data(), members.size()};
  }

  SeriesLines& lines_;
  Room room_;
  uint64_t known_ = 0;   // members 1 to known_ have their line
  uint64_t valued_ = 0;  // members 1 to valued_ have a value
  bool inOrder_ = true;
};

SeriesLines::SeriesLines(const std::string& path, std::string_view prefix) {
  members_.swap(SpareMembers());
  members_.clear();
  std::string_view start = prefix.substr(std::min(prefix.find_first_not_of(' '), prefix.size()));
  upperPrefix_ = text::Upper(start);
  // A line holds no line end, and its key no "=".
  possible_ = prefix.find_first_of("=\r\n") == std::string_view::npos;
  if (path.empty()) return;
  platform::WholeFile whole;
  bool read = false;
  try {
    read = platform::ReadWholeFile(path, kMostWholeReadBytes, whole);
  } catch (...) {
    // As a failing line reader's: kept, with the file opened or not.
    failure_ = std::current_exception();
    opened_ = whole.opened;
    info_ = whole.info;
    fileNumber_ = whole.fileNumber;
  }
  if (read) {
    opened_ = true;
    info_ = whole.info;
    fileNumber_ = whole.fileNumber;
    text_ = whole.bytes;
    if (possible_) ReadWhole(whole.bytes);
  } else if (!failure_) {
    ReadByLines(path);
  }
  Finish();
}

SeriesLines::~SeriesLines() {
  if (members_.capacity() > SpareMembers().capacity()) members_.swap(SpareMembers());
}

void SeriesLines::ReadWhole(std::string_view bytes) {
  Writer writer(*this);
  const char* const base = bytes.data();
  const char* const end = base + bytes.size();
  ExpectedKey expected;
  // The line [line, lineEnd), when it is a member's.
  auto take = [&](const char* line, const char* lineEnd) {
    uint64_t n = expected.member();
    const char* value;
    if (end - line >= 16 && expected.StartsAt(line)) {
      value = line + expected.length();
      expected.Next();
    } else {
      const char* eq = MatchKey(line, lineEnd, upperPrefix_, n);
      if (!eq) return;
      value = eq + 1;
      if (*line != ' ') expected = ExpectedKey::After(line, upperPrefix_.size(), n);
    }
    value = PastSpaces(value, lineEnd);
    writer.Add(n, static_cast<uint64_t>(value - base), value == lineEnd);
  };
  // Every CR or LF ends a line; an empty line (as between a CR and its LF)
  // is none. The ends are marked a run of blocks at a time, while the run
  // is still in the processor's nearest cache; the end of the text ends
  // the last line.
  const platform::LineEndMarker mark = platform::LineEndMarkerOfThisProcessor();
  uint64_t bits[platform::kMostMarkedBlocks];
  const char* line = base;
  for (const char* block = base; block <= end;) {
    const size_t blocks = MarkBlocks(mark, block, end, bits);
    for (size_t b = 0; b < blocks; ++b, block += 64) {
      for (uint64_t ends = bits[b]; ends != 0; ends &= ends - 1) {
        const char* lineEnd = block + std::countr_zero(ends);
        if (lineEnd > line) take(line, lineEnd);
        line = lineEnd + 1;
      }
    }
  }
}

namespace {

// The failure of a read that ran out of memory, naming the file.
std::exception_ptr NotEnoughMemory(const std::string& path) {
  try {
    platform::Fail("read", path, "not enough memory");
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

}  // namespace

void SeriesLines::ReadByLines(const std::string& path) {
  Writer writer(*this);
  try {
    platform::LineReader reader(path, platform::LineReader::Missing::kStayClosed);
    if (!reader.isOpen()) return;
    opened_ = true;
    info_ = reader.info();
    fileNumber_ = reader.fileNumber();
    if (!possible_) return;
    // Lines without the prefix's letters are passed over as a query's scan
    // passes them.
    KeyMarks marks(TrimView(upperPrefix_));
    // A long line is held only when it is a member's, or its key runs past
    // its first part.
    reader.HoldAtMost(platform::kHeldLineBytes);
    std::string whole;
    std::string_view line;
    while (reader.NextHolding(marks.marks(), line)) {
      uint64_t n = 0;
      const char* eq = MatchLine(reader, line, whole, upperPrefix_, n);
      if (!eq) {
        marks.Missed(reader.lineStart());
        continue;
      }
      std::string_view value = TrimView(line.substr(static_cast<size_t>(eq + 1 - line.data())));
      if (!writer.Add(n, values_.size(), value.empty())) continue;
      values_ += value;
      values_ += '\n';
    }
  } catch (const std::bad_alloc&) {
    failure_ = NotEnoughMemory(path);
  } catch (...) {
    failure_ = std::current_exception();
  }
  text_ = values_;
}

void SeriesLines::Finish() {
  if (late_.empty()) return;
  // A member the count can reach has every member before it answered: by
  // a line of the file or by one of the eight slots of the caches that
  // answer queries. So no member beyond this bound is ever asked for.
  const uint64_t reachable = std::min<uint64_t>(members_.size() + late_.size() + 9, kLastMember);
  members_.resize(static_cast<size_t>(reachable), kAbsent);
  for (const auto& [n, value] : late_) {
    if (n > reachable) continue;
    uint64_t& first = members_[static_cast<size_t>(n - 1)];
    if (first == kAbsent) first = value;
  }
  late_.clear();
  while (valuedRun_ < members_.size() && members_[static_cast<size_t>(valuedRun_)] < kEmpty)
    ++valuedRun_;
}

std::string_view SeriesLines::ValueAt(uint64_t at) const {
  std::string_view rest = text_.substr(static_cast<size_t>(at));
  return TrimView(rest.substr(0, rest.find_first_of("\r\n")));
}

bool SeriesLines::Find(int64_t n, std::string_view& value) const {
  if (n >= 1 && static_cast<uint64_t>(n) <= members_.size()) {
    const uint64_t at = members_[static_cast<size_t>(n - 1)];
    if (at != kAbsent) {
      value = at >= kEmpty ? std::string_view() : ValueAt(at);
      return true;
    }
  }
  // Not among the lines read: not in the file, unless the read stopped
  // before its end.
  if (failure_) std::rethrow_exception(failure_);
  value = {};
  return false;
}

}  // namespace Data
