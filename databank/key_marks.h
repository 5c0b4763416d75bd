// The bytes by which a scan finds the line of a key without splitting the
// whole file into lines. Every line of a key holds each character of the
// key in one of its case forms, so a reader may pass over all lines that
// hold no form of one chosen character (LineReader::NextHolding). The key's
// characters are tried from the least common in databank text, by a fixed
// guess of how common each byte is; a character that many lines hold is no
// filter, so the scan moves on to the next, and after the last it reads
// every line. A poor guess costs speed, never a key.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {
class LineReader;
}

namespace Data {

class KeyMarks {
 public:
  // key is trimmed.
  explicit KeyMarks(std::string_view key);

  // The bytes of which a line of the key holds one; empty: read every line.
  const std::string& marks() const { return marks_; }
  // The longest run of the key's bytes that have no other case form (digits,
  // spaces, signs), when it is long enough to pick out lines: every line of
  // the key holds it as it stands (LineReader::NextHoldingText). Numbered
  // keys (Setting 4000) all hold the same letters but not the same digits.
  // Empty when the key has none.
  const std::string& text() const { return text_; }
  // The next line of reader that may be the key's: one that holds the text,
  // or else one of the marks.
  bool NextCandidate(platform::LineReader& reader, std::string_view& line) const;
  // Tells that the line at offset held a mark but was not the key's. When
  // more than a few lines within a few KiB do so, the next character is
  // tried.
  void Missed(uint64_t offset);

 private:
  void Next();

  std::string order_;  // the key's characters, one per letter, least common first
  size_t next_ = 0;
  std::string marks_;
  std::string text_;
  uint64_t windowStart_ = 0;
  int misses_ = 0;
};

}  // namespace Data
