// Reading values and counting series, with their log lines.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "databank/lock.h"
#include "databank/paths.h"
#include "databank/query.h"
#include "databank/set.h"
#include "databank/state.h"
#include "platform/env.h"
#include "platform/failure.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fault_env.h"
#ifndef _WIN32
#include "tests/support/ordinary_user.h"
#endif
#include "tests/support/scratch.h"

namespace {

// Fixture for the query tests: after the scratch set-up it initialises the databank state and
// turns logging on, so `LogMessages` holds only the lines logged by each test body.
class QueryTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    Data::DataInit();  // the set-up's own lines are not what these tests look at
    LogsOn();
  }
};

TEST_F(QueryTest, FirstLineOfAKeyCountsWhateverItsCaseAndSpaces) {
  // The first line matches although its key differs in case and has spaces around it; its value
  // loses the trailing space, and the later `COLOUR=Red` is never reached.
  WriteDatabank("cfg.txt", "colour = Dark blue \r\nCOLOUR=Red\r\n");
  EXPECT_EQ(Data::Query("cfg.txt", "COLOUR"), "Dark blue");
  EXPECT_EQ(
      LogMessages(),
      (std::vector<std::string>{"Database cfg.txt serial 1 Query [COLOUR] ==>> [Dark blue]"}));
}

TEST_F(QueryTest, LinesEndedByLineFeedsAloneReadAsLines) {
  // The expectations show that a lone CR also ends a line, and that a final line with no line end
  // is still read.
  WriteDatabank("unix.txt", "a=1\nb=2\rc=3");
  EXPECT_EQ(Data::Query("unix.txt", "b"), "2");
  EXPECT_EQ(Data::Query("unix.txt", "c"), "3");
}

TEST_F(QueryTest, MissingThingsReadAsEmpty) {
  WriteDatabank("cfg.txt", "a=1\r\n");
  WriteDatabank("empty.txt", "");
  EXPECT_EQ(Data::Query("cfg.txt", "b"), "");
  // The log line for this call shows the databank and key trimmed and an empty serial; the
  // empty-name and empty-key calls and the query of `empty.txt` add no log line at all.
  EXPECT_EQ(Data::Query(" missing.txt ", " b "), "");
  EXPECT_EQ(Data::Query("", "b"), "");
  EXPECT_EQ(Data::Query("cfg.txt", ""), "");
  EXPECT_EQ(Data::Query("empty.txt", "a"), "");
  EXPECT_EQ(Data::Query("cfg.txt", "a=1"), "");  // a key holding "=" is never found
  EXPECT_EQ(LogMessages(), (std::vector<std::string>{
                               "Database cfg.txt serial 1 Query [b] ==>> []",
                               "Database missing.txt serial  Query [b] ==>> DATABANK NOT FOUND!!",
                               "Database cfg.txt serial 1 Query [a=1] ==>> []",
                           }));
}

TEST_F(QueryTest, ARepeatedQueryOfAnUnchangedFileIsAnsweredFromTheReadCache) {
  // The clock is moved ahead so the just-written file counts as older than its file system's time
  // step; only then may the second query be answered from the read cache.
  test::UseClockAhead();
  WriteDatabank("cfg.txt", "Colour=Red\r\n");
  EXPECT_EQ(Data::Query("cfg.txt", "Colour"), "Red");
  EXPECT_EQ(Data::Query("cfg.txt", "Colour"), "Red");
  // A key that differs only in case misses the cache, so the file is read again and the log shows
  // a serial.
  EXPECT_EQ(Data::Query("cfg.txt", "COLOUR"), "Red");  // cache keys compare exactly
  EXPECT_EQ(LogMessages(),
            (std::vector<std::string>{
                "Database cfg.txt serial 1 Query [Colour] ==>> [Red]",
                "Database cfg.txt Query [Colour] ==>> DeCached from read cache [Red]",
                "Database cfg.txt serial 1 Query [COLOUR] ==>> [Red]",
            }));
}

TEST_F(QueryTest, AFolderWhereADatabankIsExpectedIsRefusedAsSetRefusesIt) {
  // Writing a file inside `prog/dir` leaves `dir` as a folder in the program directory.
  WriteHostFile("prog/dir/inner", "");
  EXPECT_THROW(Data::Query("dir", "a"), platform::Failure);
}

TEST_F(QueryTest, AnUnreadableFileIsAFailureNamingTheOperation) {
#ifdef _WIN32
  GTEST_SKIP() << "needs POSIX, not run on Windows: another user by fork and setuid, and mode bits "
                  "that bind it";
#else
  WriteDatabank("locked.txt", "a=1\r\n");
  OpenToEveryone();
  std::filesystem::permissions(Host("prog/locked.txt"), std::filesystem::perms::none);
  // The query runs as an ordinary user, because a superuser would read the file despite its empty
  // mode bits.
  test::Outcome outcome = test::RunAsOrdinaryUser([] { return Data::Query("locked.txt", "a"); });
  EXPECT_TRUE(outcome.failed);
  // The failure text holds the operation, the path joined with a backslash on every platform, and
  // the system's reason.
  EXPECT_EQ(outcome.text,
            "Query: open for reading [" + ProgramDir() + "\\locked.txt]: Permission denied");
#endif
}

TEST_F(QueryTest, CountSeriesFindsTheFirstFreeMember) {
  WriteDatabank("s.txt", "Text1=a\r\nText2=b\r\nText3=c\r\nText5=e\r\n");
  // Members 1 to 3 exist, so 4 is the first free one; `Text5` beyond the gap is never looked at.
  EXPECT_EQ(Data::CountSeries("s.txt", "Text"), 4);
  EXPECT_EQ(Data::CountSeries("s.txt", "Option"), 1);
  // The count of a missing databank is 1, and the last log line shows it queried only `Text1`.
  EXPECT_EQ(Data::CountSeries("none.txt", "Text"), 1);
  auto log = LogMessages();
  EXPECT_EQ(log.back(), "Database none.txt serial  Query [Text1] ==>> DATABANK NOT FOUND!!");
}

TEST_F(QueryTest, ARepeatedCountOfAnUnchangedDatabankReadsNoFile) {
  test::UseClockAhead();
  WriteDatabank("s.txt", "Text1=a\r\nText2=b\r\n");
  EXPECT_EQ(Data::CountSeries("s.txt", "Text"), 3);
  size_t lines = LogMessages().size();
  EXPECT_EQ(Data::CountSeries("s.txt", "Text"), 3);
  EXPECT_EQ(LogMessages().size(), lines);
  // The first count was stored in slot 1 of the series-count ring.
  EXPECT_EQ(Data::state().caches.seriesCount.slots[1].count, 3);
  // A missing databank is counted but not cached.
  Data::CountSeries("none.txt", "Text");
  // The ring's index has not moved, because the count of the missing databank was not stored.
  EXPECT_EQ(Data::state().caches.seriesCount.index, 1);
}

}  // namespace

namespace {

class QueryRaceTest : public ScratchTest {};

TEST_F(QueryRaceTest, AnEmptyValueGivenAValueByAnotherWriterMeanwhileIsKept) {
#ifdef _WIN32
  GTEST_SKIP()
      << "needs fork, not run on Windows: another writer holding the lock in a child process";
#else
  WriteDatabank("cfg.txt", "k=\r\nother=1\r\n");
  Data::DataInit();
  const std::string path = Data::ResolveDatabankPath("cfg.txt");
  // `ready` tells the parent that the child holds the lock; `go` lets the child go on to its
  // `Set`.
  int ready[2], go[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go), 0);
  pid_t child = fork();
  if (child == 0) {
    // Another writer: holds the lock while the query decides, then sets k.
    Data::DatabankLock lock(path);
    char byte = 1;
    if (write(ready[1], &byte, 1) != 1 || read(go[0], &byte, 1) != 1) _exit(1);
    std::string value = "fresh";
    Data::Set("cfg.txt", "k", value);
    _exit(0);
  }
  char byte = 1;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  // The query has found k empty and is about to lock the databank to remove
  // it: the other writer goes on now.
  test::FaultEnv host(platform::CurrentEnv());
  // The `sent` flag releases the child only at the query's first lock call.
  host.before = [&, sent = false](const std::string& call, const std::string&) mutable {
    if (sent || call != "lock") return;
    sent = true;
    EXPECT_EQ(write(go[1], &byte, 1), 1);
  };
  platform::UseEnv(&host);
  EXPECT_EQ(Data::Query("cfg.txt", "k"), "");
  platform::UseEnv(nullptr);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_EQ(status, 0);
  // The query still answers the empty value it first read, but under the lock it finds `k` holding
  // `fresh` and leaves it; the child's `Set` placed `k` after `other`.
  EXPECT_EQ(ReadDatabank("cfg.txt"), "other=1\r\nk=fresh\r\n");
#endif
}

}  // namespace
