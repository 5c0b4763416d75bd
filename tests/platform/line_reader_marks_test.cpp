// The line reader's quick paths: NextHolding skips lines without a mark by
// searching whole blocks, a large file starts with a small block, a short
// read ends a file, and a reader may stay closed on a missing file. Skipping must return exactly
// the lines that a line-by-line read holding a mark would, with the same starts and ends, whatever
// line ends the file uses and wherever the blocks split it.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/block_sizes.h"
#include "platform/failure.h"
#include "platform/line_reader.h"
#include "tests/support/scratch.h"

namespace {

struct Line {
  std::string text;
  uint64_t start;
  bool ended;
  bool operator==(const Line&) const = default;
};

class LineReaderMarksTest : public ScratchTest {
 protected:
  void Write(const std::string& bytes) { WriteHostFile("drives/c/f", bytes); }

  // Every line, then kept when it holds a mark: what NextHolding must give.
  std::vector<Line> Expected(const std::string& marks) {
    platform::LineReader reader("C:\\f");
    std::vector<Line> lines;
    std::string_view line;
    while (reader.Next(line)) {
      if (line.find_first_of(marks) != std::string_view::npos)
        lines.push_back({std::string(line), reader.lineStart(), reader.lineEnded()});
    }
    return lines;
  }

  // Every line from the one at offset on, read from the top, and as read
  // after a seek to offset; with text, only the lines that hold it.
  std::vector<Line> From(uint64_t offset, const std::string& text, bool seek) {
    platform::LineReader reader("C:\\f");
    if (seek) reader.SeekTo(offset);
    std::vector<Line> lines;
    std::string_view line;
    while (seek && !text.empty() ? reader.NextHoldingText(text, line) : reader.Next(line)) {
      if (reader.lineStart() < offset) continue;
      if (!text.empty() && line.find(text) == std::string_view::npos) continue;
      lines.push_back({std::string(line), reader.lineStart(), reader.lineEnded()});
    }
    return lines;
  }

  std::vector<Line> Holding(const std::string& marks, bool* endedWithLineEnd = nullptr) {
    platform::LineReader reader("C:\\f");
    std::vector<Line> lines;
    std::string_view line;
    while (reader.NextHolding(marks, line))
      lines.push_back({std::string(line), reader.lineStart(), reader.lineEnded()});
    if (endedWithLineEnd) *endedWithLineEnd = reader.endedWithLineEnd();
    return lines;
  }
};

TEST_F(LineReaderMarksTest, ReturnsTheLinesHoldingAMarkWithTheirStartsAndEnds) {
  struct Case {
    std::string bytes, marks;
    std::vector<Line> lines;
    bool endedWithLineEnd;
  };
  const std::vector<Case> cases = {
      {"", "wW", {}, true},
      {"a=1\r\nWanted=x\r\nb=2\r\n", "wW", {{"Wanted=x", 5, true}}, true},
      {"a=1\rb=w\nwanted=y", "wW", {{"b=w", 4, true}, {"wanted=y", 8, false}}, false},
      {"x\r\n\r\nW\r", "W", {{"W", 5, true}}, true},
      {"none here\r\n", "Q", {}, true},
      // More than four marks, or a line end as a mark, read line by line.
      {"a\nb\n", "abcde", {{"a", 0, true}, {"b", 2, true}}, true},
      {"a\nb\n", "\n", {}, true},
  };
  for (const Case& c : cases) {
    Write(c.bytes);
    bool ended = false;
    EXPECT_EQ(Holding(c.marks, &ended), c.lines) << c.bytes;
    EXPECT_EQ(ended, c.endedWithLineEnd) << c.bytes;
  }
}

// Files of many lines with every kind of line end, long lines and marks
// placed across the edges of the reader's blocks.
TEST_F(LineReaderMarksTest, SkippingAgreesWithReadingLineByLine) {
  std::mt19937 random(20240611);
  const std::string ends[] = {"\r\n", "\n", "\r"};
  for (int file = 0; file < 12; ++file) {
    std::string bytes;
    const size_t size = file < 4 ? 300 : platform::kLineBlockBytes * 2 + 700;
    while (bytes.size() < size) {
      size_t length = random() % 7 == 0 ? 70000 + random() % 3 : random() % 60;
      if (file % 3 == 0) length = random() % 4;  // many short and empty lines
      std::string line(length, 'a');
      for (char& c : line) c = static_cast<char>('a' + random() % 20);
      if (random() % 5 == 0 && !line.empty()) line[random() % line.size()] = 'W';
      if (random() % 9 == 0 && !line.empty()) line[random() % line.size()] = 'w';
      bytes += line + ends[random() % 3];
    }
    if (file % 2) bytes += "tail w";  // a last line without its end
    Write(bytes);
    for (const std::string marks : {"W", "wW", "aW"}) {
      EXPECT_EQ(Holding(marks), Expected(marks)) << "file " << file << " marks " << marks;
    }
    // The same lines from a line's start on, after a seek there, and among
    // them those that hold a text, found by searching whole blocks.
    std::vector<uint64_t> starts = {0, bytes.size()};
    const std::vector<Line> all = From(0, "", false);
    for (int i = 0; i < 3; ++i) starts.push_back(all[random() % all.size()].start);
    for (uint64_t start : starts) {
      for (const std::string text : {"", "W", "aW", "Wa", "bcd", "abcdefghijklmnopqrs"})
        EXPECT_EQ(From(start, text, true), From(start, text, false))
            << "file " << file << " from " << start << " text " << text;
    }
  }
}

// A large file is read first in a small block, then in full blocks; a CR LF
// split by either edge is one line end.
TEST_F(LineReaderMarksTest, ACrLfSplitByABlockEdgeIsOneLineEnd) {
  using platform::kFirstReadBytes, platform::kLineBlockBytes;
  for (size_t cr : {kFirstReadBytes - 1, kFirstReadBytes + kLineBlockBytes - 1}) {
    std::string bytes = std::string(cr, 'y') + "\r\nWz\r\n" + std::string(140000, 'q');
    Write(bytes);
    EXPECT_EQ(Holding("W"), (std::vector<Line>{{"Wz", cr + 2, true}})) << cr;
    platform::LineReader reader("C:\\f");
    std::vector<Line> lines;
    std::string_view line;
    while (reader.Next(line))
      lines.push_back({std::string(line), reader.lineStart(), reader.lineEnded()});
    ASSERT_EQ(lines.size(), 3u) << cr;
    EXPECT_EQ(lines[0].text.size(), cr);
    EXPECT_EQ(lines[1], (Line{"Wz", cr + 2, true}));
    EXPECT_EQ(lines[2], (Line{std::string(140000, 'q'), cr + 6, false}));
  }
}

TEST_F(LineReaderMarksTest, AReaderThatMayStayClosedReadsNothingFromNoFile) {
  WriteHostFile("drives/c/folder/x", "");
  for (const char* path : {"C:\\missing", "C:\\nofolder\\x"}) {
    platform::LineReader reader(path, platform::LineReader::Missing::kStayClosed);
    std::string_view line;
    EXPECT_FALSE(reader.isOpen()) << path;
    EXPECT_FALSE(reader.Next(line)) << path;
  }
  EXPECT_THROW(platform::LineReader("C:\\missing"), platform::Failure);
  // A folder is refused, never read as an empty file.
  EXPECT_THROW(platform::LineReader("C:\\folder", platform::LineReader::Missing::kStayClosed),
               platform::Failure);
  Write("k=v\r\n");
  platform::LineReader reader("C:\\f", platform::LineReader::Missing::kStayClosed);
  EXPECT_TRUE(reader.isOpen());
  EXPECT_EQ(reader.info().length, 5u);
}

}  // namespace
