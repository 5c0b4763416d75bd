// Lines as the store reads them: CR LF, CR alone and LF alone end a line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/line_reader.h"
#include "tests/support/scratch.h"

namespace {

class LineReaderTest : public ScratchTest {
 protected:
  struct Line {
    std::string text;
    uint64_t start;
    bool ended;
    bool operator==(const Line&) const = default;
  };

  std::vector<Line> ReadAll(const std::string& bytes) {
    WriteHostFile("drives/c/f", bytes);
    platform::LineReader reader("C:\\f");
    std::vector<Line> lines;
    std::string_view line;
    while (reader.Next(line))
      lines.push_back({std::string(line), reader.lineStart(), reader.lineEnded()});
    return lines;
  }
};

TEST_F(LineReaderTest, LineEndsOfEveryKind) {
  EXPECT_EQ(ReadAll(""), (std::vector<Line>{}));
  EXPECT_EQ(ReadAll("a=1\r\nb=2\r\n"), (std::vector<Line>{{"a=1", 0, true}, {"b=2", 5, true}}));
  EXPECT_EQ(ReadAll("a\rb\nc"),
            (std::vector<Line>{{"a", 0, true}, {"b", 2, true}, {"c", 4, false}}));
  EXPECT_EQ(ReadAll("a\r\n\r\n"), (std::vector<Line>{{"a", 0, true}, {"", 3, true}}));
  EXPECT_EQ(ReadAll("\n\n"), (std::vector<Line>{{"", 0, true}, {"", 1, true}}));
}

TEST_F(LineReaderTest, LinesLongerThanTheBufferAndEndsAcrossItsEdge) {
  std::string longLine(200000, 'x');
  std::string bytes = longLine + "\r\n" + "k=v";
  auto lines = ReadAll(bytes);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, longLine);
  EXPECT_EQ(lines[1], (Line{"k=v", 200002, false}));
  // A CR LF split between two reads counts as one line end.
  std::string edge(65535, 'y');
  lines = ReadAll(edge + "\r\nz");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], (Line{"z", 65537, false}));
}

// A line cut to a bound and then taken whole, which reads ahead to learn its
// length, leaves the reader where that line ends: the lines after it follow.
// The line spans many blocks, so the read ahead goes far past the place the
// reader reads on from.
TEST_F(LineReaderTest, ACutLineTakenWholeLeavesTheLinesAfterIt) {
  const std::string big = "big=" + std::string(300000, 'x');
  WriteHostFile("drives/c/f", big + "\r\nnext=1\r\n");
  platform::LineReader reader("C:\\f");
  reader.HoldAtMost(16);
  std::string_view line;
  ASSERT_TRUE(reader.Next(line));
  ASSERT_TRUE(reader.lineCut());
  std::string whole(line);
  reader.TakeRest(whole);
  EXPECT_EQ(whole.size(), big.size());
  EXPECT_TRUE(whole == big);
  ASSERT_TRUE(reader.Next(line));
  EXPECT_EQ(line, "next=1");
  EXPECT_EQ(reader.lineStart(), big.size() + 2);
  EXPECT_FALSE(reader.Next(line));
}

}  // namespace
