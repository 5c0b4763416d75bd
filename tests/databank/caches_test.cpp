// The cache rings: their order, their switches and when they are trusted.
#include <gtest/gtest.h>

#include "databank/caches.h"
#include "databank/paths.h"
#include "databank/query.h"
#include "databank/set.h"
#include "databank/state.h"
#include "tests/support/fake_clock.h"
#include "tests/support/host_tools.h"
#include "tests/support/scratch.h"

namespace {

class CachesTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    Data::DataInit();
  }
  Data::Caches& caches() { return Data::state().caches; }

  // Rewrites a file keeping its length and its modification time to the second.
  void RewriteWithinTheSameSecond(const std::string& name, const std::string& bytes) {
    // The rewrite leaves the whole seconds alone and moves the nanosecond part 1000 ns forward,
    // wrapping inside the same second. For example, a fraction of 999999500 ns becomes 500 ns. The
    // query below then shows that the cache looks finer than whole seconds.
    const int64_t before = test::ModifiedNs(Host("prog/" + name));
    WriteDatabank(name, bytes);
    const int64_t second = before - before % 1000000000;
    test::SetModifiedNs(Host("prog/" + name), second + (before % 1000000000 + 1000) % 1000000000);
  }
};

// The read ring's index starts at 0 and moves on before each store, using slots 1, 2 and 0 only.
// So a, b, c and d land in 1, 2, 0 and 1, and d overwrites a. ClearCaches resets the index, so the
// next store again lands in slot 1.
TEST_F(CachesTest, StoresGoToSlotsOneTwoZeroAndSlotThreeStaysEmpty) {
  WriteDatabank("cfg.txt", "a=1\r\nb=2\r\nc=3\r\nd=4\r\n");
  for (const char* key : {"a", "b", "c", "d"}) Data::Query("cfg.txt", key);
  EXPECT_EQ(caches().read.slots[0].key, "c");
  EXPECT_EQ(caches().read.slots[1].key, "d");
  EXPECT_EQ(caches().read.slots[2].key, "b");
  EXPECT_EQ(caches().read.slots[3].key, "");
  EXPECT_EQ(caches().read.slots[1].databank, ProgramDir() + "\\cfg.txt");
  Data::ClearCaches();
  EXPECT_EQ(caches().read.slots[1].key, "");
  Data::Query("cfg.txt", "a");
  EXPECT_EQ(caches().read.slots[1].key, "a");
}

// After the file changes, the second query rereads it and stores into the next slot, 2. The
// outdated answer stays in slot 1 rather than being removed.
TEST_F(CachesTest, AChangedFileIsScannedAgainAndTheStaleSlotStays) {
  WriteDatabank("cfg.txt", "a=1\r\n");
  EXPECT_EQ(Data::Query("cfg.txt", "a"), "1");
  WriteDatabank("cfg.txt", "a=22\r\n");
  EXPECT_EQ(Data::Query("cfg.txt", "a"), "22");
  EXPECT_EQ(caches().read.slots[1].value, "1");
  EXPECT_EQ(caches().read.slots[2].value, "22");
}

TEST_F(CachesTest, ARewriteWithinTheSameSecondAndLengthIsStillSeen) {
  WriteDatabank("cfg.txt", "a=1\r\n");
  EXPECT_EQ(Data::Query("cfg.txt", "a"), "1");
  RewriteWithinTheSameSecond("cfg.txt", "a=2\r\n");
  EXPECT_EQ(Data::Query("cfg.txt", "a"), "2");
}

// ForgetCached trims and uppercases its argument in place. It then empties every slot whose key,
// line entry or prefix matches it without regard to case. Slots with other keys, such as size, are
// kept.
TEST_F(CachesTest, ForgetCachedEmptiesEverySlotThatNamesTheText) {
  WriteDatabank("cfg.txt", "Colour=1\r\nsize=2\r\n");
  Data::Query("cfg.txt", "Colour");
  Data::Query("cfg.txt", "size");
  Data::CountSeries("cfg.txt", "colour");
  caches().line.slots[0].entry = {"COLOUR", "x"};
  caches().line.slots[0].databank = "cfg.txt";
  std::string text = "  colour ";
  Data::ForgetCached(text);
  EXPECT_EQ(text, "COLOUR");
  EXPECT_EQ(caches().read.slots[1].key, "");
  EXPECT_EQ(caches().read.slots[2].key, "size");
  EXPECT_EQ(caches().line.slots[0].databank, "");
  EXPECT_EQ(caches().seriesCount.slots[1].prefix, "");
  EXPECT_EQ(caches().read.index, 0);  // CountSeries stored one more read: slot 0
  // Forgetting a databank takes its resolved path for the value rings.
  std::string path = ProgramDir() + "\\cfg.txt";
  Data::ForgetCached(path);
  EXPECT_EQ(caches().read.slots[2].key, "");
}

// With caching off, each query reads the file again and logs a serial line. Nothing is stored, so
// the index stays at 0.
TEST_F(CachesTest, CachingOffStoresAndConsultsNothing) {
  WriteDatabank("cfg.txt", "a=1\r\n");
  Data::state().CachingOff = true;
  LogsOn();
  Data::Query("cfg.txt", "a");
  Data::Query("cfg.txt", "a");
  EXPECT_EQ(LogMessages(),
            (std::vector<std::string>{"Database cfg.txt serial 1 Query [a] ==>> [1]",
                                      "Database cfg.txt serial 1 Query [a] ==>> [1]"}));
  EXPECT_EQ(caches().read.index, 0);
}

TEST_F(CachesTest, AQueryAfterSetIsAnsweredFromTheWriteCacheUnlessItIsOff) {
  // The clock is moved ahead so that the written file's time can be trusted and the write cache
  // can answer.
  test::UseClockAhead();
  WriteDatabank("cfg.txt", "a=1\r\n");
  LogsOn();
  std::string value = "2";
  Data::Set("cfg.txt", "a", value);
  EXPECT_EQ(Data::Query("cfg.txt", "a"), "2");
  EXPECT_EQ(LogMessages().back(), "Database cfg.txt Query [a] ==>> DeCached from write cache [2]");
  // With write caching off, the query after Set reads the file again, as its serial line shows.
  Data::state().WriteCachingOff = true;
  value = "3";
  Data::Set("cfg.txt", "a", value);
  EXPECT_EQ(Data::Query("cfg.txt", "a"), "3");
  EXPECT_EQ(LogMessages().back(), "Database cfg.txt serial 1 Query [a] ==>> [3]");
}

}  // namespace
