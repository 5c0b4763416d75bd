// Swap files: their names, the wait for another writer's swap file, and what
// becomes of one that was left behind. Waits run on the fake clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "databank/state.h"
#include "databank/swap.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "platform/failure.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fault_env.h"
#include "tests/support/host_tools.h"
#include "tests/support/scratch.h"
#ifdef _WIN32
#include "tests/windows/wine.h"
#endif

namespace {

// Cases where another program deletes the swap file while the store looks
// at it.
#ifdef _WIN32
#define SKIP_UNDER_WINE_FOR_DELETED_NAMES() \
  if (UnderWine()) GTEST_SKIP() << kWineKeepsDeletedNames
#else
#define SKIP_UNDER_WINE_FOR_DELETED_NAMES() static_cast<void>(0)
#endif

using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

constexpr const char* kDatabank = "C:\\Prog\\Data\\cfg.txt";

// Seconds on the clock, days included, so a wait across midnight measures.
double ClockSeconds() {
  platform::LocalTime t = platform::Now();
  return ((t.day * 24.0 + t.hour) * 60 + t.minute) * 60 + t.second + t.fraction;
}

class SwapTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    Data::state().TempDir = TempDir();
    WriteHostFile("drives/c/Prog/Data/cfg.txt", "Colour=Red\r\n");
    swap_ = TempDir() + "\\DSP.Data.cfg.txt.TMP";
    test::UseFakeClock({2024, 3, 1, 10, 0, 0, 0});
  }
  void TearDown() override {
    platform::UseEnv(nullptr);
    ScratchTest::TearDown();
  }

  // Calls act at each look that the wait takes at the swap file.
  void OnEachLook(std::function<void()> act) {
    looks_ = std::make_unique<test::FaultEnv>(platform::CurrentEnv());
    const std::string host = Host("tmp/DSP.Data.cfg.txt.TMP").string();
    looks_->before = [host, act](const std::string& call, const std::string& path) {
      if (call == "open" && path == host) act();
    };
    platform::UseEnv(looks_.get());
  }

  void LeaveSwap(const std::string& content = "Colour=Former\r\n") const {
    WriteHostFile("tmp/DSP.Data.cfg.txt.TMP", content);
  }
  // How long AllocateSwap took on the fake clock.
  double TimedAllocate() const {
    double start = ClockSeconds();
    EXPECT_EQ(Data::AllocateSwap(kDatabank), swap_);
    return ClockSeconds() - start;
  }
  static size_t Count(const Lines& lines, const std::string& line) {
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
  }

  std::string swap_;
  std::unique_ptr<test::FaultEnv> looks_;
};

TEST_F(SwapTest, NamesComeFromTheLastFolderAndTheStoredFileName) {
  struct Case {
    const char* name;
    const char* existing;  // host file that makes the name exist, or ""
    const char* swap;
  };
  const Case cases[] = {
      {"C:\\FileLoc", "drives/c/FileLoc", "C:\\Temp\\DSP.Root.FileLoc.TMP"},
      {"C:\\Prog\\Data\\cfg.txt", "drives/c/Prog/Data/cfg.txt", "C:\\Temp\\DSP.Data.cfg.txt.TMP"},
      {"C:\\Prog\\Data\\cfg.txt", "", "C:\\Temp\\DSP.Data..TMP"},
      {"\\cfg.txt", "drives/c/cfg.txt", "C:\\Temp\\DSP.Root.cfg.txt.TMP"},
      {"cfg.txt", "", "C:\\Temp\\DSP.Root..TMP"},
      // The file system's spelling counts for the file part; only the exact
      // "C:\FileLoc" gives Root, other spellings give the drive.
      {"c:\\prog\\data\\CFG.TXT", "drives/c/Prog/Data/cfg.txt", "C:\\Temp\\DSP.data.cfg.txt.TMP"},
      {"c:\\fileloc", "drives/c/FileLoc", "C:\\Temp\\DSP.c.FileLoc.TMP"},
      {"C:\\cfg.txt", "drives/c/cfg.txt", "C:\\Temp\\DSP.C.cfg.txt.TMP"},
      // "/" separates folders as "\\" does.
      {"C:/Prog/Data/cfg.txt", "drives/c/Prog/Data/cfg.txt", "C:\\Temp\\DSP.Data.cfg.txt.TMP"},
      {"C:\\Prog/Data\\cfg.txt", "drives/c/Prog/Data/cfg.txt", "C:\\Temp\\DSP.Data.cfg.txt.TMP"},
      {"/cfg.txt", "drives/c/cfg.txt", "C:\\Temp\\DSP.Root.cfg.txt.TMP"},
      {"C:/cfg.txt", "drives/c/cfg.txt", "C:\\Temp\\DSP.C.cfg.txt.TMP"},
  };
  fs::create_directories(Host("drives/c/work"));
  fs::current_path(Host("drives/c/work"));  // "\cfg.txt" is on drive C
  Data::state().TempDir = "C:\\Temp";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Host("drives/c/Prog"));
    if (*c.existing) WriteHostFile(c.existing, "");
    EXPECT_EQ(Data::SwapName(c.name), c.swap);
    if (*c.existing) fs::remove(Host(c.existing));
  }
}

TEST_F(SwapTest, WithoutASwapFileOnlyTheAllocationIsLogged) {
  LogsOn();
  EXPECT_EQ(TimedAllocate(), 0.0);
  EXPECT_EQ(LogMessages(),
            Lines{"Database [C:\\Prog\\Data\\cfg.txt] ==>> allocated swap [" + swap_ + "]"});
}

TEST_F(SwapTest, ASwapFileItsOwnerRemovesIsWaitedForAndLoggedAboutOnceASecond) {
  SKIP_UNDER_WINE_FOR_DELETED_NAMES();
  LogsOn();
  LeaveSwap();
  double start = ClockSeconds();
  OnEachLook([&] {
    if (ClockSeconds() - start >= 2.5) fs::remove(Host("tmp/DSP.Data.cfg.txt.TMP"));
  });
  double waited = TimedAllocate();
  EXPECT_GE(waited, 2.5);
  EXPECT_LT(waited, 2.6);
  std::string waiting = "!!! Swap conflict [" + swap_ + "] Waiting...";
  EXPECT_EQ(LogMessages(),
            (Lines{waiting, waiting, waiting,
                   "Database [C:\\Prog\\Data\\cfg.txt] ==>> allocated swap [" + swap_ + "]"}));
}

TEST_F(SwapTest, TheFirstSightingIsLoggedEvenJustAfterMidnight) {
  SKIP_UNDER_WINE_FOR_DELETED_NAMES();
  test::UseFakeClock({2024, 3, 2, 0, 0, 0, 0.25});
  LogsOn();
  LeaveSwap();
  int looks = 0;
  OnEachLook([&] {
    if (++looks == 2) fs::remove(Host("tmp/DSP.Data.cfg.txt.TMP"));
  });
  TimedAllocate();
  EXPECT_EQ(LogMessages().front(), "!!! Swap conflict [" + swap_ + "] Waiting...");
  EXPECT_EQ(LogMessages().size(), 2u);
}

TEST_F(SwapTest, AStaleSwapFileIsMovedAsideToARecoveryFileAfterSevenSeconds) {
  LogsOn();
  LeaveSwap("Colour=Former\r\n");
  double waited = TimedAllocate();
  EXPECT_GT(waited, 7.0);
  EXPECT_LT(waited, 7.1);
  EXPECT_FALSE(fs::exists(Host("tmp/DSP.Data.cfg.txt.TMP")));
  const char* recovered = "tmp/DSP.Data.cfg.txt.recovered-20240301-100007.TMP";
  EXPECT_EQ(ReadHostFile(recovered), "Colour=Former\r\n");
  Lines log = LogMessages();
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(Count(log, "!!! Swap conflict [" + swap_ + "] Waiting..."), 8u);
  EXPECT_EQ(log[log.size() - 2], "!!! Swap conflict [" + swap_ + "] TIMEOUT. File moved to [" +
                                     TempDir() +
                                     "\\DSP.Data.cfg.txt.recovered-20240301-100007.TMP].");

  // The next call meets another stale swap file and waits its own seven
  // seconds; the recovery file of the same second is not overwritten.
  test::UseFakeClock({2024, 3, 1, 10, 0, 7, 0.5});
  LeaveSwap("Colour=Later\r\n");
  EXPECT_GT(TimedAllocate(), 7.0);
  EXPECT_EQ(ReadHostFile(recovered), "Colour=Former\r\n");
  EXPECT_EQ(ReadHostFile("tmp/DSP.Data.cfg.txt.recovered-20240301-100014.TMP"), "Colour=Later\r\n");
}

TEST_F(SwapTest, TheTimeOutIsLoggedEvenWithTheLogOff) {
  LeaveSwap();
  TimedAllocate();
  Lines log = LogMessages();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(log[0].starts_with("!!! Swap conflict [" + swap_ + "] TIMEOUT. File moved to ["));
}

TEST_F(SwapTest, ASwapFileThatIsAlsoAnotherNameIsOnlyRemoved) {
  // A writer that dies before replacing the databank leaves the swap file
  // as a second name of the databank, which still holds the content.
  fs::create_hard_link(Host("drives/c/Prog/Data/cfg.txt"), Host("tmp/DSP.Data.cfg.txt.TMP"));
  TimedAllocate();
  EXPECT_EQ(LogMessages(), Lines{"!!! Swap conflict [" + swap_ + "] TIMEOUT. File removed."});
  EXPECT_EQ(ReadHostFile("drives/c/Prog/Data/cfg.txt"), "Colour=Red\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(Host("tmp")), fs::directory_iterator()), 0);
}

TEST_F(SwapTest, AWaitAcrossMidnightStillLastsSevenSeconds) {
  test::UseFakeClock({2024, 3, 1, 23, 59, 57, 0});
  LogsOn();
  LeaveSwap();
  double waited = TimedAllocate();
  EXPECT_GT(waited, 7.0);
  EXPECT_LT(waited, 7.1);
  Lines log = LogMessages();
  EXPECT_EQ(Count(log, "!!! Swap conflict [" + swap_ + "] Waiting..."), 8u);
}

}  // namespace

namespace {

constexpr const char* kOwnMark = "Held by process 4 for [C:\\Prog\\Data\\cfg.txt]\r\n";

class OwnSwapTest : public SwapTest {};

TEST_F(OwnSwapTest, OneLeftByAWriterThatEndedIsRemovedAtOnce) {
  LogsOn();
  LeaveSwap(kOwnMark);  // nobody holds its lock
  EXPECT_EQ(TimedAllocate(), 0.0);
  EXPECT_FALSE(fs::exists(Host("tmp/DSP.Data.cfg.txt.TMP")));
  EXPECT_EQ(
      LogMessages(),
      (Lines{"!!! Swap conflict [" + swap_ + "] Left by a writer that has ended. File removed.",
             "Database [C:\\Prog\\Data\\cfg.txt] ==>> allocated swap [" + swap_ + "]"}));
}

TEST_F(OwnSwapTest, OneWhoseWriterLivesIsWaitedForBeyondSevenSeconds) {
  SKIP_UNDER_WINE_FOR_DELETED_NAMES();
  LogsOn();
  LeaveSwap(kOwnMark);
  // The writer: another open of the file, holding its lock.
  test::HeldLock writer(Host("tmp/DSP.Data.cfg.txt.TMP"));
  ASSERT_TRUE(writer.held());
  double start = ClockSeconds();
  OnEachLook([&] {
    if (writer.held() && ClockSeconds() - start >= 9.5) {
      writer.Release();
      fs::remove(Host("tmp/DSP.Data.cfg.txt.TMP"));
    }
  });
  double waited = TimedAllocate();
  EXPECT_GE(waited, 9.5);
  EXPECT_LT(waited, 9.6);
  for (const std::string& line : LogMessages())
    EXPECT_EQ(line.find("TIMEOUT"), std::string::npos) << line;
}

TEST_F(OwnSwapTest, ASwapNameThatIsAFifoFailsAndStays) {
  SKIP_WITHOUT_FIFOS();
  ASSERT_EQ(test::MakeFifo(Host("tmp/DSP.Data.cfg.txt.TMP")), 0);
  try {
    Data::AllocateSwap(kDatabank);
    ADD_FAILURE() << "a FIFO was taken for a swap file";
  } catch (const platform::Failure& failure) {
    EXPECT_EQ(failure.reason(), "it is a FIFO, not a regular file");
  }
  EXPECT_TRUE(fs::is_fifo(Host("tmp/DSP.Data.cfg.txt.TMP")));
}

}  // namespace
