// Scans that test every line of a databank by its two parts, the key part
// before the first "=" and the value part after it, for lines of any length.
// The key part is held whole, as it is what such a scan answers with; the
// value part is tested piece by piece as the line reader hands it out, so a
// long value costs no memory whatever it holds. A line without "=" is no
// candidate and is passed over.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace platform {
class LineReader;
}

namespace Data {

// A test of a value part that comes in pieces: Start, then Feed with each
// piece in order (one piece for a line held whole), then Passed.
class ValueTest {
 public:
  virtual ~ValueTest() = default;
  virtual void Start() = 0;
  virtual void Feed(std::string_view piece) = 0;
  virtual bool Passed() const = 0;
};

// Whether the value part contains text, letter case ignored; the empty text
// is contained in every value part that is not empty. Only the last bytes
// of a piece that the text could still begin in are kept for the next.
class ValueContains final : public ValueTest {
 public:
  explicit ValueContains(std::string_view text) : text_(text) {}
  void Start() override;
  void Feed(std::string_view piece) override;
  bool Passed() const override { return found_; }

 private:
  std::string_view text_;
  std::string tail_;
  bool found_ = false;
};

// Whether the value part, trimmed, equals text trimmed, letter case ignored:
// spaces, then the text, then spaces.
class ValueEquals final : public ValueTest {
 public:
  explicit ValueEquals(std::string_view text);
  void Start() override;
  void Feed(std::string_view piece) override;
  bool Passed() const override { return !failed_ && matched_ == text_.size(); }

 private:
  std::string_view text_;
  size_t matched_ = 0;  // bytes of text_ met so far
  bool begun_ = false;  // a byte other than a space was met
  bool failed_ = false;
};

// Reads every line of reader to its end. Of each line with "=", keyTest gets
// the key part, untrimmed; when it accepts it, value tests the value part,
// and matched gets the key part when that passes. A rejected line's value
// part is passed over without being read into memory.
void ScanLineParts(platform::LineReader& reader,
                   const std::function<bool(std::string_view)>& keyTest, ValueTest& value,
                   const std::function<void(std::string_view)>& matched);

}  // namespace Data
