// Locating the STATUS databank, the size check and the repair wait.
#include <gtest/gtest.h>

#include "databank/query.h"
#include "platform/warnings.h"
#include "status/registry.h"
#include "tests/status/registry_fixture.h"

namespace {

using Lines = std::vector<std::string>;

class StatusLocationTest : public StatusTest {
 protected:
  // The maintenance program is registered and runs; the peer stops it at the
  // given check of the repair wait (never when 0).
  void StopVorrelAtCheck(int check) {
    // Each check of the wait follows its "Waiting..." line.
    PeerActsAfterLogLine("Waiting...", check,
                         [this] { PeerWrites("Vorrel running=Yes", "Vorrel running=No "); });
  }
  // Each warning is kept as "title|text" for comparison.
  void WarnInto(std::vector<std::string>& shown) {
    STATUS::SetWarningHandler([&shown](const std::string& title, const std::string& text) {
      shown.push_back(title + "|" + text);
    });
  }
};

// A registered maintenance program marked as running: with it the size check applies, and the
// repair wait has a running program to watch.
constexpr const char* kVorrel = "Vorrel path=C:\\Tools\\Vorrel.EXE\r\nVorrel running=Yes\r\n";

// With no FileLoc, StatusInit uses the temporary folder and records that path under FileLoc's
// STATUS key.
TEST_F(StatusLocationTest, WithoutALocationTheDefaultIsRecordedInFileLoc) {
  STATUS::StatusInit();
  EXPECT_EQ(STATUS::state().StatusPath, StatusPath());
  EXPECT_EQ(Data::Query("C:\\FileLoc", "STATUS"), StatusPath());
  // No "Vorrel" registered: no size check, only the lines of the location and of IsInstalled.
  EXPECT_EQ(StatusLog(), (Lines{"Located STATUS databank in [" + StatusPath() + "]",
                                "Determined if [Vorrel] is installed as [False]", ""}));
}

TEST_F(StatusLocationTest, TheLocationDatabankNamesTheStatusDatabank) {
  WriteHostFile("drives/c/FileLoc", "STATUS=C:\\Shared\\STATUS\r\n");
  // 40000 bytes is over the warning limit, but this databank registers no Vorrel.
  WriteHostFile("drives/c/Shared/STATUS", SizedTo("", 40000));
  std::vector<std::string> shown;
  WarnInto(shown);
  STATUS::StatusInit();
  EXPECT_EQ(STATUS::state().StatusPath, "C:\\Shared\\STATUS");
  EXPECT_TRUE(shown.empty());  // oversized, but nobody can repair it
}

TEST_F(StatusLocationTest, TheWarningLimitIs30720Bytes) {
  struct Case {
    size_t size;
    bool warns;
  } cases[] = {{30720, false}, {30721, true}, {100, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    // A fresh scratch world for each case, so log, hooks and databank start empty.
    TearDown();
    SetUp();
    WriteStatus(SizedTo(kVorrel, c.size));
    std::vector<std::string> shown;
    WarnInto(shown);
    // The peer marks Vorrel stopped at the first check, so a warning case waits only once.
    StopVorrelAtCheck(1);
    STATUS::StatusInit();
    Lines start{"Located STATUS databank in [" + StatusPath() + "]",
                "Determined if [Vorrel] is installed as [True]",
                "Databank size [" + std::to_string(c.size) + "]"};
    // Without a warning, StatusInit's empty closing line follows the size line directly.
    if (!c.warns) {
      start.push_back("");
      EXPECT_EQ(StatusLog(), start);
      EXPECT_TRUE(shown.empty());
      continue;
    }
    // The repair path: the warning, EnsureRunning finding Vorrel installed and running, then one
    // wait check that sees it stopped.
    Lines repair = start;
    for (const char* line :
         {"Problem. Starting Vorrel program.", "Supposed to make sure [Vorrel] is running...",
          "Determined if [Vorrel] is installed as [True]",
          "Determined if [Vorrel] is running as [True]", " App now running!", "Waiting...",
          "Determined if [Vorrel] is running as [False]", "Vorrel program finnished.", ""})
      repair.push_back(line);
    EXPECT_EQ(StatusLog(), repair);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "TALV STATUS subsystem|" + STATUS::WarningText());
  }
}

TEST_F(StatusLocationTest, TheWarningHasThreeParagraphs) {
  EXPECT_EQ(STATUS::WarningText(),
            "The STATUS databank size has been determined to be too big (over 30k), which would "
            "otherwise cause this application to stop responding. \r\n\r\nThis application will "
            "now wait until the error is repaired and then resume loading.\r\n\r\nPress OK to "
            "begin.");
  // With no handler the warning is kept for the program, on one line; the
  // library writes nothing to its host's standard error.
  testing::internal::CaptureStderr();
  // The fixture reset the handler, so the warning is joined onto one line and kept for
  // TakeWarnings, with its paragraph break turned into one space.
  STATUS::ShowWarning("TALV STATUS subsystem", "one\r\n\r\ntwo");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(platform::TakeWarnings(), std::vector<std::string>{"TALV STATUS subsystem: one two"});
}

TEST_F(StatusLocationTest, TheRepairWaitChecksOnceASecondUntilTheProgramHasStopped) {
  // 51199 bytes is just below 51200, so the wait ends as soon as Vorrel stops; checks at 0, 1 and
  // 2 seconds make the peer's third check end it about 2 seconds in.
  WriteStatus(SizedTo(kVorrel, 51199));
  StopVorrelAtCheck(3);
  STATUS::SetWarningHandler([](const std::string&, const std::string&) {});
  float start = platform::SecondsSinceMidnight();
  STATUS::StatusInit();
  EXPECT_NEAR(platform::SecondsSinceMidnight() - start, 2.0f, 0.2f);
  Lines log = StatusLog();
  ASSERT_GE(log.size(), 8u);
  EXPECT_EQ(
      Lines(log.end() - 8, log.end()),
      (Lines{"Waiting...", "Determined if [Vorrel] is running as [True]", "Waiting...",
             "Determined if [Vorrel] is running as [True]", "Waiting...",
             "Determined if [Vorrel] is running as [False]", "Vorrel program finnished.", ""}));
}

TEST_F(StatusLocationTest, AFileOf51200BytesKeepsTheWaitGoingUntilItsBound) {
  // A 5-second bound; the fixture unsets it again in TearDown.
  setenv("TALV_REPAIR_WAIT_SECONDS", "5", 1);
  WriteStatus(SizedTo(kVorrel, 51200));
  // At 51200 bytes the wait never asks IsRunning, so stopping Vorrel does not end it; only the
  // bound does, with a warning that goes to TakeWarnings and not to stderr.
  StopVorrelAtCheck(1);  // stopped, but the file is still too long
  STATUS::SetWarningHandler([](const std::string&, const std::string&) {});
  testing::internal::CaptureStderr();
  STATUS::StatusInit();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  std::vector<std::string> warnings = platform::TakeWarnings();
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("not repaired within 5 seconds"), std::string::npos) << warnings[0];
  Lines log = StatusLog();
  auto after = std::find(log.begin(), log.end(), " App now running!");
  ASSERT_NE(after, log.end());
  Lines wait(after + 1, log.end());
  Lines expected(6, "Waiting...");  // at 0, 1, ..., 5 seconds, none asking IsRunning
  expected.push_back("Gave up waiting for the repair after 5 seconds. Resuming.");
  expected.push_back("");
  EXPECT_EQ(wait, expected);
}

TEST_F(StatusLocationTest, WithTheLogOffTheWarningAndTheWaitStillHappen) {
  // Logging off leaves the log-line markers empty, so the peer is timed by the clock instead.
  STATUS::state().StatusLogOn = false;
  WriteStatus(SizedTo(kVorrel, 40000));
  std::vector<std::string> shown;
  WarnInto(shown);
  // Without log lines to mark the checks, the peer stops Vorrel half a
  // second into the wait, so the second check, a second in, ends it.
  const float start = platform::SecondsSinceMidnight();
  PeerActs(
      [start, done = false]() mutable {
        // It fires once, at the first host call at least half a second after start.
        if (done || platform::SecondsSinceMidnight() - start < 0.5f) return false;
        return done = true;
      },
      [this] { PeerWrites("Vorrel running=Yes", "Vorrel running=No "); });
  STATUS::StatusInit();
  EXPECT_EQ(shown.size(), 1u);
  const float waited = platform::SecondsSinceMidnight() - start;
  EXPECT_GE(waited, 1.0f);
  EXPECT_LT(waited, 1.5f);
  EXPECT_FALSE(HostFileExists("prog/STATUS.log"));
}

TEST_F(StatusLocationTest, AMaintenanceProgramThatCannotStartAbandonsStatusInit) {
  // Vorrel registered at a path that does not exist, in a databank over the limit.
  WriteStatus(SizedTo("Vorrel path=C:\\Nowhere\\Vorrel.EXE\r\nVorrel running=No\r\n", 31000));
  STATUS::SetWarningHandler([](const std::string&, const std::string&) {});
  EXPECT_THROW(STATUS::StatusInit(), platform::Failure);
  // StatusInit throws, but the location it found stays recorded.
  EXPECT_EQ(STATUS::state().StatusPath, StatusPath());
}

}  // namespace
