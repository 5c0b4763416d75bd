// A databank's life state (create, real and unreal delete) and the two small
// utilities beside it.
#include <gtest/gtest.h>

#include <ctime>

#include "databank/lifestate.h"
#include "databank/paths.h"
#include "databank/set.h"
#include "databank/state.h"
#include "platform/clock.h"
#include "platform/failure.h"
#include "tests/support/fake_clock.h"
#include "tests/support/host_tools.h"
#include "tests/support/scratch.h"

namespace {

// Each test calls DataInit first, so access to the databanks is set up against the scratch folders
// before the test's first operation.
class LifeStateTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    Data::DataInit();
  }
  // Sets a databank's modification time to 03-07-2004 14:05:09 local time.
  void StampMarch7th(const std::string& name) {
    // The struct starts zeroed. tm_year counts from 1900 and tm_mon from 0. A tm_isdst of -1 lets
    // mktime decide whether daylight saving applies, so the result is the local wall time given
    // here. mktime gives seconds, which are scaled to nanoseconds for SetModifiedNs.
    std::tm local{};
    local.tm_year = 2004 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 7;
    local.tm_hour = 14;
    local.tm_min = 5;
    local.tm_sec = 9;
    local.tm_isdst = -1;
    test::SetModifiedNs(Host("prog/" + name), int64_t{std::mktime(&local)} * 1000000000);
  }
};

TEST_F(LifeStateTest, CreateMakesAMissingDatabankWithFlagAndStamp) {
  // With no file present, CreateDatabank writes the flag line first and the stamp second, both
  // with spaces around "=". The stamp comes from the fake clock and puts the time before the day.
  test::UseFakeClock({2004, 3, 7, 14, 5, 9});
  Data::CreateDatabank("life.txt");
  EXPECT_EQ(ReadDatabank("life.txt"), "INTERNAL FLAG = EXISTS!\r\nTDS = 14:05:09 03-07-2004\r\n");
}

// For a file that already exists, the stamp is taken from its modification time with the day
// before the time. The stamp and then the flag are appended as new keys at the end when they are
// missing.
TEST_F(LifeStateTest, CreateCompletesAnExistingDatabank) {
  struct Case {
    std::string before, after;
  } cases[] = {
      {"a=1\r\n", "a=1\r\nTDS=03-07-2004 14:05:09\r\nINTERNAL FLAG=EXISTS!\r\n"},
      // The stamp is the time from before the Query dropped the empty stamp line.
      {"TDS = \r\na=1\r\n", "a=1\r\nTDS=03-07-2004 14:05:09\r\nINTERNAL FLAG=EXISTS!\r\n"},
      // Set ignores letter case when it compares, so the flag stays as it is.
      {"TDS=x\r\nINTERNAL FLAG=exists!\r\n", "TDS=x\r\nINTERNAL FLAG=exists!\r\n"},
      {"TDS=x\r\nINTERNAL FLAG=DELETED!\r\n", "TDS=x\r\nINTERNAL FLAG=EXISTS! \r\n"},
  };
  for (const Case& c : cases) {
    // Every case reuses the same name, so the previous case's cached answers must be dropped
    // first.
    Data::ClearCaches();
    WriteDatabank("life.txt", c.before);
    // Stamped after writing, because writing the file sets its modification time to now.
    StampMarch7th("life.txt");
    Data::CreateDatabank("life.txt");
    EXPECT_EQ(ReadDatabank("life.txt"), c.after) << c.before;
  }
}

TEST_F(LifeStateTest, UnrealDeleteOverwritesTheFlagInPlaceAndCreateTurnsItBack) {
  test::UseFakeClock({2004, 3, 7, 14, 5, 9});
  Data::CreateDatabank("life.txt");
  // The value is passed as a modifiable string and is stored with its spaces, as the expected line
  // " yes " shows.
  std::string yes = " yes ";
  Data::Set("life.txt", "Unreal delete", yes);
  const std::string stamp = "TDS = 14:05:09 03-07-2004\r\nUnreal delete= yes \r\n";

  // With "Unreal delete" set, the file stays and the flag value is overwritten in its own room. "
  // EXISTS!" is 8 bytes and "DELETED!" fills those 8, so the space after "=" goes. Creating again
  // writes "EXISTS!" (7 bytes) plus one pad space.
  Data::DeleteDatabank("life.txt");
  EXPECT_EQ(ReadDatabank("life.txt"), "INTERNAL FLAG =DELETED!\r\n" + stamp);

  Data::CreateDatabank("life.txt");
  EXPECT_EQ(ReadDatabank("life.txt"), "INTERNAL FLAG =EXISTS! \r\n" + stamp);
}

// A value of "no" does not ask for an unreal delete. A missing file is deleted without a Failure
// being thrown.
TEST_F(LifeStateTest, DeleteRemovesTheFileUnlessItAsksForAnUnrealDelete) {
  WriteDatabank("plain.txt", "a=1\r\n");
  WriteDatabank("no.txt", "Unreal delete=no\r\n");
  Data::DeleteDatabank("plain.txt");
  Data::DeleteDatabank("no.txt");
  Data::DeleteDatabank("missing.txt");
  EXPECT_FALSE(HostFileExists("prog/plain.txt"));
  EXPECT_FALSE(HostFileExists("prog/no.txt"));
  EXPECT_FALSE(HostFileExists("prog/missing.txt"));
}

TEST_F(LifeStateTest, CreateInAMissingFolderFails) {
  try {
    // A name holding a colon is used as given. C:\Nowhere has no folder under the scratch drive,
    // so the create fails and throws a Failure tagged with this operation.
    Data::CreateDatabank("C:\\Nowhere\\life.txt");
    FAIL() << "a databank in a missing folder cannot be created";
  } catch (const platform::Failure& f) {
    EXPECT_EQ(f.operation(), "CreateDatabank");
  }
}

TEST_F(LifeStateTest, FreeNumberedNameTakesTheFirstNumberWithoutAFile) {
  WriteHostFile("drives/c/Work/1", "");
  WriteHostFile("drives/c/Work/2", "");
  std::filesystem::create_directories(Host("drives/c/Work/3"));  // a folder does not count
  std::string directory = "C:\\Work";
  // The directory argument gets a trailing backslash written back into it. Numbers are tried from
  // 1 up to the first one with no file: 1 and 2 are files and 3 is only a folder, so the answer is
  // 3. The second call shows that no second backslash is added.
  EXPECT_EQ(Data::FreeNumberedName(directory), "C:\\Work\\3");
  EXPECT_EQ(directory, "C:\\Work\\");
  EXPECT_EQ(Data::FreeNumberedName(directory), "C:\\Work\\3");
  EXPECT_EQ(directory, "C:\\Work\\");

  WriteHostFile("work/sub/1", "");  // a relative name is taken from the working directory
  std::string relative = "sub";
  EXPECT_EQ(Data::FreeNumberedName(relative), "sub\\2");
}

// Leading non-digits are skipped, but a minus sign right before the digits is kept. A fraction is
// rounded half to even: 2.5 gives 2 and 3.5 gives 4. Without digits, the result is 0.
TEST_F(LifeStateTest, NumberAfterLetters) {
  struct Case {
    std::string text;
    int32_t number;
  } cases[] = {
      {"Text12", 12},
      {"Option3", 3},
      {"AB-5", -5},
      {"AB 12", 12},
      {"ABC", 0},
      {"", 0},
      {"AB2.5", 2},
      {"AB3.5", 4},
      {"AB.x", 0},
      {"[x]~7", 7},
      {"\xe9t\xe9 9", 9},  // letters of the code page above 127 are passed over too
      {"12", 12},
      {"AB2147483647", 2147483647},
      {"AB-2147483648", -2147483648},
  };
  for (const Case& c : cases) EXPECT_EQ(Data::NumberAfterLetters(c.text), c.number) << c.text;
  // 2147483648 is one past INT32_MAX, so it must raise a Failure rather than wrap to a negative
  // number.
  for (const char* text : {"AB2147483648", "AB-99999999999"}) {
    try {
      Data::NumberAfterLetters(text);
      FAIL() << text << " must not wrap";
    } catch (const platform::Failure& f) {
      EXPECT_EQ(f.operation(), "NumberAfterLetters");
      EXPECT_NE(f.reason().find("does not fit in 32 bits"), std::string::npos) << f.reason();
    }
  }
}

// In batch mode, each input line is a JSON array holding a command and its arguments, and each
// answer is one JSON line. free-name echoes the argument it changed under "args". Only file 1
// exists, so the free number is 2.
TEST_F(LifeStateTest, TalvdbReportsTheChangedDirectoryAndThePairs) {
  WriteHostFile("drives/c/Work/1", "");
  WriteDatabank("d.txt", "Name = Alpha\r\n");
  std::string out;
  ASSERT_EQ(RunTalvdb({"--batch"}, &out,
                      "[\"free-name\", \"C:\\\\Work\"]\n"
                      "[\"line\", \"d.txt\", \"1\"]\n"
                      "[\"line-count\", \"d.txt\"]\n"
                      "[\"number-after-letters\", \"AB99999999999\"]\n"),
            0);
  std::vector<std::string> answers;
  // The output is split at each '\n'. Text after the last newline is not collected.
  for (size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1)
    answers.push_back(out.substr(at, end - at));
  ASSERT_EQ(answers.size(), 4u) << out;
  EXPECT_EQ(answers[0], R"({"args":["C:\\Work\\"],"ok":"C:\\Work\\2"})");
  EXPECT_EQ(answers[1], R"({"ok":["Name","Alpha"]})");
  EXPECT_EQ(answers[2], R"({"ok":1})");
  EXPECT_NE(answers[3].find("does not fit in 32 bits"), std::string::npos) << answers[3];
}

}  // namespace
