// The readers of the registry: the pulse, the local ID and the registration
// data of an application.
#include <gtest/gtest.h>

#include "databank/query.h"
#include "status/registry.h"
#include "tests/status/registry_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// Each test here starts with the databank located, so its location line comes before the lines the
// test checks.
class StatusInformationTest : public StatusTest {
 protected:
  void SetUp() override {
    StatusTest::SetUp();
    STATUS::LocateStatusDatabank();
  }
};

TEST_F(StatusInformationTest, ThePulseIsTheLeadingNumberAndDefaultsTo1000) {
  struct Case {
    const char* line;  // the Pulse line of the databank, if any
    int32_t pulse;
    const char* logged;
    // stored is the Pulse value afterwards: an empty, zero or unreadable pulse becomes 1000 and is
    // written back, while a usable value stays as written, so "250ms" reads as 250; 2.5 gives 2
    // and 3.5 gives 4, so halves round to even; a non-negative logged number carries a leading
    // space.
    const char* stored;
  } cases[] = {
      {"", 1000, " 1000", "1000"},
      {"Pulse=\r\n", 1000, " 1000", "1000"},
      {"Pulse=0\r\n", 1000, " 1000", "1000"},
      {"Pulse=250ms\r\n", 250, " 250", "250ms"},
      {"Pulse=2.5\r\n", 2, " 2.5", "2.5"},
      {"Pulse=3.5\r\n", 4, " 3.5", "3.5"},
      {"Pulse=-3\r\n", -3, "-3", "-3"},
      {"Pulse=fast\r\n", 1000, " 1000", "1000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The Local ID line keeps the databank from being empty when a case has no Pulse line.
    WriteStatus(std::string("Local ID=7\r\n") + c.line);
    EXPECT_EQ(STATUS::GetPulse(), c.pulse);
    EXPECT_EQ(StatusLog().back(), std::string("Retrieved TALV Pulse as [") + c.logged + "]");
    EXPECT_EQ(Data::Query(StatusPath(), "Pulse"), c.stored);
  }
}

// An overflowing pulse is logged first and only then throws.
TEST_F(StatusInformationTest, APulseBeyond32BitsFailsAfterItsLogLine) {
  WriteStatus("Pulse=99999999999\r\n");
  EXPECT_THROW(STATUS::GetPulse(), platform::Failure);
  EXPECT_EQ(StatusLog().back(), "Retrieved TALV Pulse as [ 99999999999]");
}

TEST_F(StatusInformationTest, TheLocalIdIsReadAnewEachTime) {
  // No Local ID key gives "", still logged; the next call reads the new value and trims it.
  EXPECT_EQ(STATUS::GetLocalID(), "");
  WriteStatus("Local ID=  Quell-7  \r\n");
  EXPECT_EQ(STATUS::GetLocalID(), "Quell-7");
  Lines log = StatusLog();
  EXPECT_EQ(Lines(log.end() - 2, log.end()),
            (Lines{"Retrieved local ID as []", "Retrieved local ID as [Quell-7]"}));
}

TEST_F(StatusInformationTest, TheRegistrationReadersShareOnePattern) {
  STATUS::RegisterApplication("Pickstep");
  // Date and time come from the fake clock the fixture starts; an unregistered application reads
  // as "" and is logged all the same.
  EXPECT_EQ(STATUS::GetRunDate("Pickstep"), "07-05-2003");
  EXPECT_EQ(STATUS::GetRunTime("Pickstep"), "12:34:56");
  EXPECT_EQ(STATUS::GetRunPath("Pickstep"), OwnExecutable());
  EXPECT_EQ(STATUS::GetRunPath("Other"), "");
  Lines log = StatusLog();
  EXPECT_EQ(Lines(log.end() - 4, log.end()),
            (Lines{"Application [Pickstep]'s run date determined to be [07-05-2003]",
                   "Application [Pickstep]'s run time determined to be [12:34:56]",
                   "Application [Pickstep]'s run path determined to be [" + OwnExecutable() + "]",
                   "Application [Other]'s run path determined to be []"}));
}

}  // namespace
