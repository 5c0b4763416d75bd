// Line access and counting: results, cache answers and log lines.
#include <gtest/gtest.h>

#include "databank/lines.h"
#include "databank/paths.h"
#include "databank/state.h"
#include "platform/failure.h"
#include "tests/support/fake_clock.h"
#include "tests/support/scratch.h"

namespace {

using Lines = std::vector<std::string>;
using text::TextPair;

// Logging is switched on for every test so that the log lines written by each call can be
// compared.
class LinesTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    Data::DataInit();
    LogsOn();
  }
  Data::Caches& caches() { return Data::state().caches; }
  Lines Log() {
    Lines all = LogMessages();
    // An empty log comes back as one empty message, so it is turned into no messages and can equal
    // Lines{}.
    if (all.size() == 1 && all[0].empty()) all.clear();
    return all;
  }
};

TEST_F(LinesTest, ThreeLinesWithOneWithoutEquals) {
  test::UseClockAhead();
  WriteDatabank("d.txt", "Name = Alpha\r\nno equals here\r\nSize=5\r\n");
  EXPECT_EQ(Data::QueryByLineNumber("d.txt", 1), (TextPair{"Name", "Alpha"}));
  // A line without "=" answers the empty pair and is logged as "[=]".
  EXPECT_EQ(Data::QueryByLineNumber("d.txt", 2), TextPair{});
  EXPECT_EQ(caches().lineCount.slots[1].count, 3);  // the look-up read to the end
  EXPECT_EQ(Data::QueryByLineNumber("d.txt", 3), (TextPair{"Size", "5"}));
  EXPECT_EQ(Data::QueryByLineNumber("d.txt", 4), TextPair{});
  EXPECT_EQ(Data::LineCount("d.txt"), 3);  // from LineCountCache: no log line
  EXPECT_EQ(Data::QueryByLineNumber("d.txt", 3), (TextPair{"Size", "5"}));
  EXPECT_EQ(Log(), (Lines{
                       "Database d.txt serial 1 QueryByLineNumber [1] ==>> [Name=Alpha]",
                       "Database d.txt serial 1 QueryByLineNumber [2] ==>> [=]",
                       "Database d.txt serial 1 QueryByLineNumber [3] ==>> [Size=5]",
                       "Database d.txt serial 1 QueryByLineNumber [4] ==>> [=]",
                       "Database d.txt Query by linenumber [3] ==>> DeCached [Size = 5]",
                   }));
  const Data::LineSlot& slot = caches().line.slots[1];  // the fourth store: number 4
  EXPECT_EQ(slot.databank, "d.txt");
  EXPECT_EQ(slot.number, 4);
  EXPECT_EQ(slot.entry, TextPair{});
}

TEST_F(LinesTest, NumbersOutsideTheFileGiveTheEmptyPair) {
  WriteDatabank("d.txt", "a=1\r\n");
  // Zero, negative numbers, numbers past the last line and both int32 extremes all give the empty
  // pair. Each of them is still logged, and INT32_MIN is printed in full.
  for (int32_t number : {0, -1, 2, INT32_MAX, INT32_MIN})
    EXPECT_EQ(Data::QueryByLineNumber("d.txt", number), TextPair{}) << number;
  EXPECT_EQ(Log().back(), "Database d.txt serial 1 QueryByLineNumber [-2147483648] ==>> [=]");
}

TEST_F(LinesTest, LineCountFollowsTheLineEndsAndLeavesOutAnEmptyLastLine) {
  struct Case {
    std::string bytes;
    int32_t count;
  } cases[] = {
      {"a=1\r\nb=2\r\n", 2},    {"a=1\r\n\r\n", 1}, {"a=1", 1},        {"", 0}, {"\r\n", 0},
      {"a=1\r\n\r\n\r\n", 2},  // only the very last line is left out
      {"a=1\nb=2\rc=3\r\n", 3}, {"a=1\r\n\n", 1},   {"\r\n  \r\n", 2},  // blanks are not empty
  };
  // ++name[1] turns the '0' into '1' through '9', one per each of the nine cases. Each case
  // therefore gets a fresh name that no earlier count was cached for.
  char name[] = "f0.txt";
  for (const Case& c : cases) {
    ++name[1];
    WriteDatabank(name, c.bytes);
    EXPECT_EQ(Data::LineCount(name), c.count) << c.bytes;
    // A look-up past the end stores the same count.
    Data::ClearCaches();
    Data::QueryByLineNumber(name, 99);
    EXPECT_EQ(caches().lineCount.slots[1].count, c.bytes.empty() ? 0 : c.count) << c.bytes;
  }
}

TEST_F(LinesTest, LineCountLogsWhenItReadsAndNotWhenCached) {
  test::UseClockAhead();
  // Only the first LineCount reads the file and logs. The repeated call, the empty file and the
  // look-up in the empty file leave no log line.
  WriteDatabank("e.txt", "a=1\r\n\r\n");
  WriteDatabank("empty.txt", "");
  EXPECT_EQ(Data::LineCount("e.txt"), 1);
  EXPECT_EQ(Data::LineCount("e.txt"), 1);
  EXPECT_EQ(Data::LineCount("empty.txt"), 0);
  EXPECT_EQ(Data::QueryByLineNumber("empty.txt", 1), TextPair{});
  EXPECT_EQ(Log(), Lines{"Database e.txt serial 1(number of lines) ==>> [1]"});
}

TEST_F(LinesTest, AChangedFileIsReadAgain) {
  WriteDatabank("d.txt", "a=1\r\n");
  EXPECT_EQ(Data::QueryByLineNumber("d.txt", 1), (TextPair{"a", "1"}));
  EXPECT_EQ(Data::LineCount("d.txt"), 1);
  // Rewriting the file with other lines makes both the cached line and the cached count stale, so
  // both are read again.
  WriteDatabank("d.txt", "a=22\r\nb=3\r\n");
  EXPECT_EQ(Data::QueryByLineNumber("d.txt", 1), (TextPair{"a", "22"}));
  EXPECT_EQ(Data::LineCount("d.txt"), 2);
}

TEST_F(LinesTest, WithCachingOffNothingIsStoredOrTaken) {
  // With caching off, neither ring moves its index, and each of the five calls reads the file and
  // logs.
  Data::state().CachingOff = true;
  WriteDatabank("d.txt", "a=1\r\n");
  Data::QueryByLineNumber("d.txt", 1);
  Data::QueryByLineNumber("d.txt", 1);
  Data::QueryByLineNumber("d.txt", 5);
  EXPECT_EQ(Data::LineCount("d.txt"), 1);
  EXPECT_EQ(Data::LineCount("d.txt"), 1);
  EXPECT_EQ(caches().line.index, 0);
  EXPECT_EQ(caches().lineCount.index, 0);
  EXPECT_EQ(Log().size(), 5u);
}

TEST_F(LinesTest, AMissingDatabank) {
  EXPECT_EQ(Data::QueryByLineNumber("missing.txt", 1), TextPair{});
  // A missing file and an empty name both give the empty pair without a log line. LineCount
  // instead throws a Failure that names the operation and the full path, and it stores no count.
  EXPECT_EQ(Data::QueryByLineNumber("", 1), TextPair{});  // the program's folder itself
  EXPECT_EQ(Log(), Lines{});
  try {
    Data::LineCount("missing.txt");
    FAIL() << "the length of a missing file cannot be taken";
  } catch (const platform::Failure& f) {
    EXPECT_EQ(f.operation(), "LineCount");
    EXPECT_EQ(f.path(), ProgramDir() + "\\missing.txt");
  }
  EXPECT_EQ(caches().lineCount.index, 0);
}

}  // namespace
