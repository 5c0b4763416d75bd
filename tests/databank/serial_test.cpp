// Serial lists: appending, finding and removing members, with their log lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <set>
#include <thread>

#include "databank/caches.h"
#include "databank/lock.h"
#include "databank/paths.h"
#include "databank/query.h"
#include "databank/serial.h"
#include "databank/state.h"
#include "platform/failure.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fault_env.h"
#include "tests/support/scratch.h"
#ifdef _WIN32
#include "tests/windows/wine.h"
#endif

namespace {

using Lines = std::vector<std::string>;

class SerialTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    Data::DataInit();  // the set-up's own lines are not what these tests look at
    LogsOn();
  }
  // The messages logged since the last call.
  Lines NewMessages() {
    Lines all = LogMessages();
    if (all.size() == 1 && all[0].empty()) all.clear();
    Lines fresh(all.begin() + static_cast<long>(std::min(seen_, all.size())), all.end());
    seen_ = all.size();
    return fresh;
  }
  // The swap name looks the bare name up in the working directory, not the
  // program's, so its file part stays empty.
  std::string Swap() const { return TempDir() + "\\DSP.Root..TMP"; }
  size_t seen_ = 0;
};

const std::string kColours = "Item1=red\r\nItem2=green\r\nItem3=blue\r\n";

TEST_F(SerialTest, AppendWritesTheNextMemberAndCachesTheNewCount) {
  test::UseClockAhead();
  WriteDatabank("cfg.txt", kColours);
  std::string value = "black";
  Data::AppendSerial("cfg.txt", "Item", value);
  EXPECT_EQ(ReadDatabank("cfg.txt"), kColours + "Item4=black\r\n");
  EXPECT_EQ(NewMessages(), (Lines{
                               "Database cfg.txt Append serial [Item] [black]",
                               "Database cfg.txt serial 1 Query [Item1] ==>> [red]",
                               "Database cfg.txt serial 1 Query [Item2] ==>> [green]",
                               "Database cfg.txt serial 1 Query [Item3] ==>> [blue]",
                               "Database cfg.txt serial 1 Query [Item4] ==>> []",
                               "Database cfg.txt serial 0 Set [Item4], [black]",
                               " Methods: Appending. ",
                               " Swap serial 0 Set",
                               " Bytes inscribed 0",
                           }));
  // Answered from SeriesCountCache: no Query, so not a single log line.
  EXPECT_EQ(Data::CountSeries("cfg.txt", "Item"), 5);
  EXPECT_EQ(NewMessages(), Lines{});
  const Data::SeriesCountSlot& slot = Data::state().caches.seriesCount.slots[2];
  EXPECT_EQ(slot.databank, "cfg.txt");
  EXPECT_EQ(slot.prefix, "Item");
  EXPECT_EQ(slot.count, 5);
}

TEST_F(SerialTest, AppendToAMissingDatabankCreatesMemberOne) {
  std::string value = "first";
  Data::AppendSerial("new.txt", "Item", value);
  EXPECT_EQ(ReadDatabank("new.txt"), "Item1=first\r\n");
  EXPECT_EQ(Data::CountSeries("new.txt", "Item"), 2);
}

TEST_F(SerialTest, AppendOfABlankValueAddsNothingAndKeepsTheCountTrue) {
  test::UseClockAhead();
  const std::string bytes = kColours + "\r\nEmpty=\r\n";  // a removal would drop these lines
  WriteDatabank("cfg.txt", bytes);
  EXPECT_EQ(Data::CountSeries("cfg.txt", "Item"), 4);
  std::string blank = "   ";
  Data::AppendSerial("cfg.txt", "Item", blank);
  EXPECT_EQ(ReadDatabank("cfg.txt"), bytes);
  EXPECT_EQ(Data::CountSeries("cfg.txt", "Item"), 4);
  Lines log = NewMessages();
  EXPECT_EQ(log.at(log.size() - 1), "Database cfg.txt Append serial [Item] [   ]");
}

TEST_F(SerialTest, FindSerialTakesTheLastMatchInItsStoredCase) {
  WriteDatabank("cfg.txt", kColours + "Item4=black\r\nOther=green\r\n");
  EXPECT_EQ(Data::FindSerial("cfg.txt", "item", " GREEN "), "Item2");
  EXPECT_EQ(Data::FindSerialNumber("cfg.txt", "item", " GREEN "), 2);
  EXPECT_EQ(NewMessages(), (Lines{
                               "Database cfg.txt serial 1 FindSerial ==>> [Item2]",
                               "Database cfg.txt serial 1 FindSerial ==>> [Item2]",
                           }));

  WriteDatabank("dup.txt", "ITEM12 = x \r\nOldItem3=x\r\nitem 5=y\r\n");
  EXPECT_EQ(Data::FindSerial("dup.txt", "Item", "x"), "OldItem3");  // contains, last counts
  EXPECT_EQ(Data::FindSerial("dup.txt", "Item", "none"), "");
  EXPECT_EQ(Data::FindSerial("missing.txt", "Item", "x"), "");
  EXPECT_EQ(Data::FindSerialNumber("missing.txt", "Item", "x"), 0);
  EXPECT_EQ(NewMessages().back(), "Database missing.txt serial 0 FindSerial ==>> []");
}

TEST_F(SerialTest, FindSerialNumberReadsTheNumberAfterThePrefix) {
  WriteDatabank("cfg.txt", "Item12=a\r\nItemx=b\r\nItem-3=c\r\nItem2.5=d\r\nItem99999999999=e\r\n");
  struct Case {
    std::string prefix, value;
    int32_t number;
  } cases[] = {
      {"Item", "a", 12},
      {" Item ", "a", 12},  // the found key is trimmed, so is the prefix it is
                            // cut by
      {"Item", "b", 0},
      {"Item", "c", -3},
      {"Item", "d", 2},  // halves go to the even neighbour
  };
  for (const Case& c : cases)
    EXPECT_EQ(Data::FindSerialNumber("cfg.txt", c.prefix, c.value), c.number)
        << c.prefix << c.value;
  try {
    Data::FindSerialNumber("cfg.txt", "Item", "e");
    FAIL() << "a number beyond 32 bits must not wrap";
  } catch (const platform::Failure& f) {
    EXPECT_EQ(f.operation(), "FindSerialNumber");
    EXPECT_NE(f.reason().find("does not fit in 32 bits"), std::string::npos) << f.reason();
  }
}

TEST_F(SerialTest, FindEntryTakesTheLastLineWhoseValueContainsTheText) {
  WriteDatabank("cfg.txt", "Item1=green\r\nno line\r\n Colour =deep red\r\nShort=e\r\n");
  EXPECT_EQ(Data::FindEntry("cfg.txt", " ee "), "Colour");
  EXPECT_EQ(Data::FindEntry("cfg.txt", "GREEN"), "Item1");
  EXPECT_EQ(Data::FindEntry("missing.txt", "ee"), "");
  EXPECT_EQ(NewMessages(), (Lines{
                               "Database cfg.txt serial 1 FindEntry [ ee ] ==>> [Colour]",
                               "Database cfg.txt serial 1 FindEntry [GREEN] ==>> [Item1]",
                               "Database missing.txt serial 0 FindEntry [ee] ==>> []",
                           }));
}

TEST_F(SerialTest, RemoveSerialMovesTheLastMemberIntoTheGap) {
  struct Case {
    std::string name, bytes, value, after;
    int32_t firstFree = 4;  // CountSeries afterwards
  } cases[] = {
      {"a member in the middle", kColours + "Item4=black\r\n", "green",
       "Item1=red\r\nItem2=black\r\nItem3=blue\r\n"},
      // Keys that only contain the prefix are no members, wherever they stand.
      {"a non-member key holds the value last", kColours + "Item4=black\r\nITEMS=green\r\n",
       "green", "Item1=red\r\nItem2=black\r\nItem3=blue\r\nITEMS=green\r\n"},
      {"a key past the series holds it last", kColours + "Item4=black\r\nItem9=green\r\n", "green",
       "Item1=red\r\nItem2=black\r\nItem3=blue\r\nItem9=green\r\n"},
      // Two members hold the value: the last of them goes.
      {"two members hold it", kColours + "Item4=green\r\nItem5=black\r\n", "GREEN",
       "Item1=red\r\nItem2=green\r\nItem3=blue\r\nItem4=black\r\n", 5},
      // A later line of a member is no value of it: a query reads the first.
      {"a shadowed line of a member", kColours + "Item4=black\r\nItem1=green\r\n", "green",
       "Item1=red\r\nItem2=black\r\nItem3=blue\r\nItem1=green\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteDatabank("cfg.txt", c.bytes);
    Data::ClearCaches();
    Data::RemoveSerial("cfg.txt", "Item", c.value);
    EXPECT_EQ(ReadDatabank("cfg.txt"), c.after);
    EXPECT_EQ(Data::CountSeries("cfg.txt", "Item"), c.firstFree);
  }
}

TEST_F(SerialTest, RemoveSerialOfTheOnlyMember) {
  WriteDatabank("cfg.txt", "Item1=red\r\nKeep=1\r\n");
  Data::RemoveSerial("cfg.txt", "Item", "RED");
  EXPECT_EQ(ReadDatabank("cfg.txt"), "Keep=1\r\n");
}

TEST_F(SerialTest, RemoveSerialOfAValueNoMemberHoldsChangesNothing) {
  struct Case {
    std::string name, bytes, value;
  } cases[] = {
      {"nobody", kColours, "purple"},
      {"only a non-member key", kColours + "OldItem9=pink\r\n", "pink"},
      {"a member past the series' end", kColours + "Item7=pink\r\n", "pink"},
      {"the only member holds another value", "Item1=red\r\n\r\nx=\r\n", "blue"},
  };
  for (const Case& c : cases) {
    WriteDatabank("cfg.txt", c.bytes);
    Data::RemoveSerial("cfg.txt", "Item", c.value);
    EXPECT_EQ(ReadDatabank("cfg.txt"), c.bytes) << c.name;
  }
  Data::RemoveSerial("missing.txt", "Item", "red");
  EXPECT_FALSE(HostFileExists("prog/missing.txt"));
}

// The move of the last member and its removal are written in one rewrite,
// whichever method the move takes, so at every call into the host the
// databank holds the old series or the new one; the log tells the two calls
// as they would have been made one after the other.
TEST_F(SerialTest, RemoveSerialMovesAndRemovesInOneRewriteAndLogsBothCalls) {
  const std::string swap = "Database [cfg.txt] ==>> allocated swap [" + Swap() + "]";
  auto removal = [&](const std::string& last) {
    return Lines{"Database cfg.txt serial 0 RemoveEntry [" + last + "]",
                 swap,
                 "Database cfg.txt serial 1 Set [" + last + "], []",
                 " Methods: Removing. Doesn't fit in or is empty (using standard method). ",
                 " Swap serial 2 Set",
                 " Bytes inscribed 0"};
  };
  struct Case {
    std::string name, bytes, value, last, after;
    Lines moved;  // the lines of the move, after the read of the last member
  } cases[] = {
      {"in place",
       "Item1=red\r\nItem2=green\r\nItem3=blue\r\n",
       "green",
       "blue",
       "Item1=red\r\nItem2=blue \r\n",
       {"Database cfg.txt serial 0 Set [Item2], [blue ]",
        " Methods: Overwriting existant. Inscribing. String enlarged (to 5 bytes). ",
        " Swap serial 0 Set", " Bytes inscribed 4"}},
      {"by a rebuild",
       "Item1=red\r\nItem2=green\r\nItem3=a longer value\r\n# kept\r\n",
       "green",
       "a longer value",
       "Item1=red\r\n# kept\r\nItem2=a longer value\r\n",
       {swap, "Database cfg.txt serial 1 Set [Item2], [a longer value]",
        " Methods: Overwriting existant. Doesn't fit in or is empty (using standard method). ",
        " Swap serial 2 Set", " Bytes inscribed 0"}},
      {"the last member holds the value",
       "Item1=red\r\nItem2=green\r\nItem3=blue\r\n",
       "blue",
       "blue",
       "Item1=red\r\nItem2=green\r\n",
       {"Database cfg.txt serial 0 Set [Item3], [blue]",
        " Methods:  Value already recorded. Aborting write.", " Swap serial 0 Set",
        " Bytes inscribed 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The count's answers are trusted only once the file is older than its
    // file system's step of times.
    test::UseClockAhead();
    WriteDatabank("cfg.txt", c.bytes);
    Data::ClearCaches();
    NewMessages();
    test::FaultEnv host(platform::CurrentEnv());
    int calls = 0;
    host.before = [&](const std::string&, const std::string&) {
      ++calls;
      const std::string seen = ReadDatabank("cfg.txt");
      EXPECT_TRUE(seen == c.bytes || seen == c.after) << seen;
    };
    platform::UseEnv(&host);
    Data::RemoveSerial("cfg.txt", "Item", c.value);
    platform::UseEnv(nullptr);
    EXPECT_GT(calls, 0);
    EXPECT_EQ(ReadDatabank("cfg.txt"), c.after);
    // After the count's four queries: the search and the read of the last
    // member, then the move and the removal.
    Lines lines = NewMessages();
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[4].rfind("Database cfg.txt serial 1 FindSerial ==>> [Item", 0), 0u) << lines[4];
    EXPECT_EQ(lines[5],
              "Database cfg.txt Query [Item3] ==>> DeCached from read cache [" + c.last + "]");
    lines.erase(lines.begin(), lines.begin() + 6);
    Lines want = c.moved;
    for (const std::string& line : removal("Item3")) want.push_back(line);
    EXPECT_EQ(lines, want);
  }
}

TEST_F(SerialTest, RemoveAllSerialsDropsMatchingKeysAndKeepsEveryOtherByte) {
  WriteDatabank("cfg.txt",
                "Item1=a\r\n"
                "  Keep = spaced  \r\n"
                "\r\n"
                "   \r\n"
                "a line without equals\r\n"
                "OldItem7=x\r\n"
                " ITEMS = y\r\n"
                "Empty=\r\n"
                "Keep=again\r\n"
                "=Item\r\n"
                "Tail=item");
  Data::RemoveAllSerials("cfg.txt", "Item");
  EXPECT_EQ(ReadDatabank("cfg.txt"),
            "  Keep = spaced  \r\n"
            "\r\n"
            "   \r\n"
            "a line without equals\r\n"
            "Empty=\r\n"
            "Keep=again\r\n"
            "=Item\r\n"
            "Tail=item\r\n");
  EXPECT_EQ(NewMessages(), (Lines{
                               "Database [cfg.txt] ==>> allocated swap [" + Swap() + "]",
                               "Database cfg.txt serial 1 RemoveAllSerials [Item]",
                               "Swap serial 2 RemoveAllSerials",
                           }));
  EXPECT_FALSE(HostFileExists("tmp/DSP.Root..TMP"));
}

TEST_F(SerialTest, RemoveAllSerialsRebuildsUnderTheLockAndReadersSeeWholeFiles) {
  const std::string before = "Item1=a\r\nKeep=1\r\nItem2=b\r\n";
  const std::string after = "Keep=1\r\n";
  WriteDatabank("cfg.txt", before);
  const std::string path = Data::ResolveDatabankPath("cfg.txt");
  // At every call the rewrite makes into the host, from making its new file
  // to removing its swap file, the databank is whole and locked.
  test::FaultEnv host(platform::CurrentEnv());
  bool rewriting = false, rewritten = false;
  host.before = [&](const std::string& call, const std::string& file) {
    if (call == "open" && file.ends_with(".new")) rewriting = true;
    if (!rewriting || rewritten) return;
    if (call == "remove" && file.ends_with(".TMP")) rewritten = true;
    std::string seen = ReadDatabank("cfg.txt");
    EXPECT_TRUE(seen == before || seen == after) << seen;
    EXPECT_NE(Data::DatabankLock::HeldFor(path), nullptr);
  };
  platform::UseEnv(&host);
  Data::RemoveAllSerials("cfg.txt", "item");
  platform::UseEnv(nullptr);
  EXPECT_TRUE(rewritten);
  EXPECT_EQ(ReadDatabank("cfg.txt"), after);
}

// Runs one talvdb --batch per writer at once, writer w reading inputOf(w),
// and calls during() over and over until all have ended; gives their answers.
std::vector<std::string> RunBatchWriters(
    int writers, const std::function<std::string(int)>& inputOf,
    const std::function<void()>& during = [] {}) {
  std::atomic<int> finished{0};
  std::vector<std::string> answers(static_cast<size_t>(writers));
  std::vector<std::thread> threads;
  for (int w = 0; w < writers; ++w) {
    threads.emplace_back([&, w] {
      RunTalvdb({"--batch"}, &answers[static_cast<size_t>(w)], inputOf(w));
      ++finished;
    });
  }
  while (finished < writers) during();
  for (std::thread& t : threads) t.join();
  return answers;
}

std::string AppendLine(const std::string& databank, const std::string& value) {
  return "[\"append-serial\", \"" + databank + "\", \"Item\", \"" + value + "\"]\n";
}

// The series Item of databank has exactly members members, each holding a
// value of its own.
void ExpectDistinctMembers(const std::string& databank, int members) {
  Data::ClearCaches();
  ASSERT_EQ(Data::CountSeries(databank, "Item"), members + 1);
  std::set<std::string> values;
  for (int k = 1; k <= members; ++k)
    values.insert(Data::Query(databank, "Item" + std::to_string(k)));
  EXPECT_EQ(values.size(), static_cast<size_t>(members));
}

// Appenders in other processes race with removals in this one: every value
// must end up as exactly one member, and the removed keys must stay gone.
TEST_F(SerialTest, ConcurrentAppendsAndRemovalsLoseNothing) {
#ifdef _WIN32
  if (UnderWine()) GTEST_SKIP() << kWineKeepsOpenFilesNamed;
#endif
  constexpr int kWriters = 3;
  constexpr int kValues = 8;
  WriteDatabank("cfg.txt", "Keep=1\r\n");
  std::vector<std::string> answers = RunBatchWriters(
      kWriters,
      [](int w) {
        std::string input;
        for (int v = 0; v < kValues; ++v) {
          std::string value = std::to_string(w) + "-" + std::to_string(v);
          input += AppendLine("cfg.txt", value);
          input += "[\"set\", \"cfg.txt\", \"Old" + value + "\", \"x\"]\n";
        }
        return input;
      },
      [] { Data::RemoveAllSerials("cfg.txt", "Old"); });
  Data::RemoveAllSerials("cfg.txt", "Old");
  for (const std::string& answer : answers) {
    EXPECT_EQ(answer.find("error"), std::string::npos) << answer;
    EXPECT_EQ(std::count(answer.begin(), answer.end(), '\n'), 2 * kValues) << answer;
  }

  ExpectDistinctMembers("cfg.txt", kWriters * kValues);
  std::string bytes = ReadDatabank("cfg.txt");
  EXPECT_EQ(bytes.find("Old"), std::string::npos);
  EXPECT_EQ(bytes.find("Item1="), bytes.rfind("Item1="));  // no member written twice
  EXPECT_EQ(bytes.substr(0, 8), "Keep=1\r\n");
}

// The first appends find the databank missing, so no lock can order them:
// the writer that did not create the databank must count again under the
// creator's lock, or it writes its members over the creator's.
TEST_F(SerialTest, AppendsFromSeveralProcessesIntoAMissingDatabankLoseNothing) {
  constexpr int kRounds = 6;
  constexpr int kWriters = 3;
  constexpr int kValues = 30;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string databank = "fresh" + std::to_string(round) + ".txt";
    std::vector<std::string> answers = RunBatchWriters(kWriters, [&](int w) {
      std::string input;
      for (int v = 0; v < kValues; ++v)
        input += AppendLine(databank, std::to_string(w) + "-" + std::to_string(v));
      return input;
    });
    for (const std::string& answer : answers) EXPECT_EQ(answer.find("error"), std::string::npos);
    ExpectDistinctMembers(databank, kWriters * kValues);
  }
}

TEST_F(SerialTest, RemoveAllSerialsOfAMissingDatabankOnlyLogs) {
  Data::RemoveAllSerials("missing.txt", "Item");
  EXPECT_FALSE(HostFileExists("prog/missing.txt"));
  EXPECT_EQ(NewMessages(), (Lines{
                               "Database [missing.txt] ==>> allocated swap [" + Swap() + "]",
                               "Database missing.txt serial 0 RemoveAllSerials [Item] DATABANK "
                               "NOT FOUND!!",
                           }));
}

TEST_F(SerialTest, SimpleAddSerialReplacesEveryLineOfItsKey) {
  WriteDatabank("cfg.txt", "Item7=old\r\nOther=1\r\n item7 = older\r\n");
  Data::SimpleAddSerial("cfg.txt", " Item ", "x", 7);
  EXPECT_EQ(ReadDatabank("cfg.txt"), "Other=1\r\nItem7=x\r\n");
  EXPECT_EQ(NewMessages(), (Lines{
                               "Database cfg.txt serial 0 RemoveEntry [Item7]",
                               "Database [cfg.txt] ==>> allocated swap [" + Swap() + "]",
                               "Database cfg.txt serial 1 Set [Item7], []",
                               " Methods: Removing. Doesn't fit in or is empty (using standard "
                               "method). ",
                               " Swap serial 2 Set",
                               " Bytes inscribed 0",
                               "Database cfg.txt serial 1 SimpleAddSerial [ Item ], [x]",
                           }));

  Data::SimpleAddSerial("new.txt", "Item", " spaced ", -2);
  EXPECT_EQ(ReadDatabank("new.txt"), "Item-2= spaced \r\n");
}

}  // namespace
