// Readers hold the databank's shared lock while they read: a query beside a
// writer that flips a value in place finds the old value or the new one,
// never a blend; a reader waits while another process holds the exclusive
// lock; and a process that holds the lock itself reads the file at once.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <functional>
#include <optional>
#include <string>

#include "databank/lifestate.h"
#include "databank/lines.h"
#include "databank/lock.h"
#include "databank/paths.h"
#include "databank/query.h"
#include "databank/serial.h"
#include "databank/set.h"
#include "databank/state.h"
#include "tests/support/child_process.h"
#include "tests/support/scratch.h"

namespace {

constexpr size_t kValueBytes = 3000;

class ReadLockTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    Data::DataInit();
    db_ = ProgramDir() + "\\cfg.txt";
  }

#ifndef _WIN32
  // Whether the child has ended, without waiting for it.
  static bool Ended(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == pid;
  }
#endif

  std::string db_;
};

TEST_F(ReadLockTest, AQueryBesideAnInPlaceWriterFindsNoBlend) {
#ifdef _WIN32
  SKIP_WITHOUT_FORK();
#else
  const std::string a(kValueBytes, 'a'), b(kValueBytes, 'b');
  // The value lies within the first page: the writer writes it in place in one write.
  WriteDatabank("cfg.txt", "Flip=" + a + "\r\nOther=1\r\n");
  const std::string db = db_;
  int started[2];
  ASSERT_EQ(pipe(started), 0);
  const pid_t writer = test::StartChild(
      [db, a, b, started] {
        for (int round = 0; round < 1'000'000; ++round) {
          std::string value = round % 2 ? a : b;
          Data::Set(db, "Flip", value);
          if (round == 0 && write(started[1], "x", 1) != 1) return 2;
        }
        return 0;
      },
      true);
  char byte;
  ASSERT_EQ(read(started[0], &byte, 1), 1);
  close(started[0]);
  close(started[1]);
  Data::state().CachingOff = true;
  int blends = 0, flips = 0;
  std::string last = b;
  // A few thousand queries while the writer writes, more should the host
  // have let the writer sleep through them.
  for (int round = 0; round < 4000 || (flips < 10 && round < 200'000); ++round) {
    const std::string value = Data::Query(db_, "Flip");
    if (value != a && value != b) ++blends;
    if (value != last) ++flips;
    last = value;
  }
  kill(writer, SIGKILL);
  test::WaitForChild(writer);
  EXPECT_EQ(blends, 0);
  EXPECT_GT(flips, 0) << "the writer never wrote while the reader read";
#endif
}

TEST_F(ReadLockTest, AReaderWaitsForAnotherProcesssWrite) {
#ifdef _WIN32
  SKIP_WITHOUT_FORK();
#else
  WriteDatabank("cfg.txt", "Colour=Red\r\n");
  const std::string db = db_;
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  // Started before the lock is taken: a child would inherit the locked open.
  const pid_t reader = test::StartChild(
      [db, go] {
        char byte;
        if (read(go[0], &byte, 1) != 1) return 2;
        return Data::Query(db, "Colour") == "Red" ? 0 : 1;
      },
      true);
  std::optional<Data::DatabankLock> lock(std::in_place, db_);
  ASSERT_EQ(write(go[1], "x", 1), 1);
  usleep(200'000);
  EXPECT_FALSE(Ended(reader)) << "the reader read while another process held the lock";
  lock.reset();
  EXPECT_EQ(test::WaitForChild(reader), 0);
  close(go[0]);
  close(go[1]);
#endif
}

TEST_F(ReadLockTest, AProcessThatHoldsTheLockReadsWithoutWaitingForItself) {
#ifdef _WIN32
  SKIP_WITHOUT_FORK();
#else
  WriteDatabank("cfg.txt", "Item1=red\r\nItem2=green\r\nColour=Red\r\n");
  const std::string db = db_;
  const std::function<bool()> reads[] = {
      [db] { return Data::Query(db, "Colour") == "Red"; },
      [db] { return Data::CountSeries(db, "Item") == 3; },
      [db] { return Data::LineCount(db) == 3; },
      [db] { return Data::QueryByLineNumber(db, 2).second == "green"; },
      [db] { return Data::FindEntry(db, "green") == "Item2"; },
      [db] { return Data::FindSerial(db, "Item", "red") == "Item1"; },
  };
  for (size_t i = 0; i < std::size(reads); ++i) {
    SCOPED_TRACE("read " + std::to_string(i));
    const std::function<bool()> read = reads[i];
    const pid_t child = test::StartChild(
        [db, read] {
          alarm(10);  // a read that waits for its own process's lock never ends
          Data::state().CachingOff = true;
          Data::DatabankLock lock(db);
          return read() ? 0 : 1;
        },
        true);
    EXPECT_EQ(test::WaitForChild(child), 0);
  }
#endif
}

TEST_F(ReadLockTest, TheLockedSeriesIsRemovedFromAndRebuiltByItsHolder) {
#ifdef _WIN32
  SKIP_WITHOUT_FORK();
#else
  WriteDatabank("cfg.txt", "Item1=red\r\nItem2=green\r\nItem3=blue\r\nKeep=1\r\n");
  const std::string db = db_;
  const pid_t child = test::StartChild(
      [db] {
        alarm(10);
        Data::RemoveSerial(db, "Item", "red");
        Data::CreateDatabank(db);
        Data::RemoveAllSerials(db, "Item");
        return 0;
      },
      true);
  EXPECT_EQ(test::WaitForChild(child), 0);
  EXPECT_EQ(Data::Query(db_, "Item1"), "");
  EXPECT_EQ(Data::Query(db_, "Keep"), "1");
#endif
}

}  // namespace
