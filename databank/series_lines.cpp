#include "databank/series_lines.h"

#include <array>
#include <limits>

#include "databank/key_marks.h"
#include "databank/text.h"
#include "platform/whole_file.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The first CR or LF at or after p, or end.
const char* LineEnd(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
  for (; end - p >= 16; p += 16) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    int ends =
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)));
    if (ends != 0) return p + __builtin_ctz(static_cast<unsigned>(ends));
  }
#endif
  while (p < end && *p != '\r' && *p != '\n') ++p;
  return p;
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

}  // namespace

SeriesLines::SeriesLines(const std::string& path, std::string_view prefix) {
  std::string_view start = prefix.substr(std::min(prefix.find_first_not_of(' '), prefix.size()));
  upperPrefix_ = text::Upper(start);
  // A line holds no line end, and its key no "=".
  possible_ = prefix.find_first_of("=\r\n") == std::string_view::npos;
  if (path.empty()) return;
  platform::WholeFile whole;
  if (platform::ReadWholeFile(path, kMostWholeReadBytes, whole)) {
    opened_ = true;
    info_ = whole.info;
    fileNumber_ = whole.number;
    text_ = whole.bytes;
    if (possible_) ReadWhole(whole.bytes);
  } else {
    ReadByLines(path);
  }
  Finish();
}

void SeriesLines::ReadWhole(std::string_view bytes) {
  const char* const base = bytes.data();
  const char* const end = base + bytes.size();
  const char* p = base;
  while (p < end) {
    if (*p == '\r' || *p == '\n') {
      ++p;
      continue;
    }
    uint64_t n = 0;
    const char* eq = MatchKey(p, end, upperPrefix_, n);
    p = LineEnd(eq ? eq + 1 : p, end);
    if (!eq) continue;
    std::string_view value = TrimView(std::string_view(eq + 1, static_cast<size_t>(p - eq - 1)));
    auto begin = static_cast<uint64_t>(value.data() - base);
    Record(n, Member{begin, begin + value.size()});
  }
}

void SeriesLines::ReadByLines(const std::string& path) {
  try {
    platform::LineReader reader(path, platform::LineReader::Missing::kStayClosed);
    if (!reader.isOpen()) return;
    opened_ = true;
    info_ = reader.info();
    fileNumber_ = reader.number();
    if (!possible_) return;
    // Lines without the prefix's letters are passed over as a query's scan
    // passes them.
    KeyMarks marks(TrimView(upperPrefix_));
    std::string_view line;
    while (reader.NextHolding(marks.marks(), line)) {
      const char* end = line.data() + line.size();
      uint64_t n = 0;
      const char* eq = MatchKey(line.data(), end, upperPrefix_, n);
      if (!eq) {
        marks.Missed(reader.lineStart());
        continue;
      }
      std::string_view value =
          TrimView(std::string_view(eq + 1, static_cast<size_t>(end - eq - 1)));
      const uint64_t begin = values_.size();
      if (Record(n, Member{begin, begin + value.size()})) values_ += value;
    }
  } catch (...) {
    failure_ = std::current_exception();
  }
  text_ = values_;
}

bool SeriesLines::Record(uint64_t n, Member member) {
  // In order, a member follows the last one known; a later line of a known
  // member changes nothing. After the first member out of order, the order
  // of the lines decides at the end which line of a member came first.
  if (n > kLastMember || n <= members_.size()) return false;
  if (late_.empty() && n == members_.size() + 1) {
    members_.push_back(member);
  } else {
    late_.emplace_back(n, member);
  }
  return true;
}

void SeriesLines::Finish() {
  if (late_.empty()) return;
  // A member the count can reach has every member before it answered: by
  // a line of the file or by one of the eight slots of the caches that
  // answer queries. So no member beyond this bound is ever asked for.
  const uint64_t reachable = std::min<uint64_t>(members_.size() + late_.size() + 9, kLastMember);
  members_.resize(static_cast<size_t>(reachable));
  for (const auto& [n, member] : late_) {
    if (n > reachable) continue;
    Member& first = members_[static_cast<size_t>(n - 1)];
    if (first.end == kAbsent) first = member;
  }
  late_.clear();
}

bool SeriesLines::Find(int64_t n, std::string_view& value) const {
  if (n >= 1 && static_cast<uint64_t>(n) <= members_.size()) {
    const Member& member = members_[static_cast<size_t>(n - 1)];
    if (member.end != kAbsent) {
      value = text_.substr(member.begin, member.end - member.begin);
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
