// The log line, the writers and the resets of the three logs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "app/modules.h"
#include "databank/log.h"
#include "databank/state.h"
#include "interface/log.h"
#include "interface/state.h"
#include "log/log_line.h"
#include "platform/clock.h"
#include "platform/host.h"
#include "status/module.h"
#include "status/state.h"
#include "tests/support/fake_clock.h"
#include "tests/support/scratch.h"

namespace {

class LogTest : public ScratchTest {};

TEST_F(LogTest, TheFractionOfTheSecondInSinglePrecision) {
  struct Case {
    float reading;
    const char* fraction;
  } cases[] = {{45296.5f, ".5"},
               {45296.33f, ".328125"},
               {36000.123f, ".1210938"},
               {45296.0f, ""},
               {0.25f, ".25"},
               {86399.99f, ".9921875"},
               // Just after midnight the clock is finest: never an exponent,
               // never a fraction rounded up to a whole second.
               {0.0001f, ".0001"},
               {0.00005f, ".00005"},
               {1.5e-7f, ".00000015"},
               {0.99999994f, ".9999999"}};
  for (const Case& c : cases) EXPECT_EQ(Log::TimeFraction(c.reading), c.fraction) << c.reading;
}

// The fraction's digits are those "%.6e" gives, over every second of the day
// and fractions from the coarsest the float holds to the finest.
TEST_F(LogTest, TheFractionRoundsAsPrintfDoes) {
  auto printed = [](float reading) {
    const float fraction = reading - std::floor(reading);
    char text[32];
    std::snprintf(text, sizeof text, "%.6e", static_cast<double>(fraction));
    return std::string(text);
  };
  for (int second = 0; second < 86400; second += 7) {
    for (float step : {0.5f, 0.0078125f, 0.001f, 0.0000003f}) {
      for (int k = 1; k < 40; ++k) {
        const float reading = static_cast<float>(second) + step * static_cast<float>(k);
        if (reading == std::floor(reading)) continue;
        const std::string expected = printed(reading);
        const std::string got = Log::TimeFraction(reading);
        // The printed digits without trailing zeros, after the zeros the
        // exponent asks for.
        std::string digits = expected.substr(0, 1) + expected.substr(2, 6);
        while (digits.back() == '0') digits.pop_back();
        const int exponent = std::atoi(expected.c_str() + expected.find('e') + 1);
        const std::string whole =
            exponent >= 0 ? ".9999999" : "." + std::string(-exponent - 1, '0') + digits;
        ASSERT_EQ(got, whole) << reading << " " << expected;
      }
    }
  }
}

TEST_F(LogTest, ALineIsDateTimeFractionBarAndMessage) {
  test::UseFakeClock({2003, 7, 5, 12, 34, 56, 0.33});
  EXPECT_EQ(Log::LogLine("hello"), "07-05-2003 12:34:56.328125| hello");
  test::UseFakeClock({2003, 7, 5, 12, 34, 56, 0});
  EXPECT_EQ(Log::LogLine(""), "07-05-2003 12:34:56| ");
  test::UseFakeClock({2003, 7, 6, 0, 0, 0, 1.0 / 16384});
  EXPECT_EQ(Log::LogLine("x"), "07-06-2003 00:00:00.00006103516| x");
  // Single precision holds 12:34:56.9999995 as 12:34:57 exactly; the
  // fraction still belongs to the second that the time shows.
  test::UseFakeClock({2003, 7, 5, 12, 34, 56, 0.9999995});
  EXPECT_EQ(Log::LogLine("x"), "07-05-2003 12:34:56.9960938| x");
  test::UseFakeClock({2003, 7, 5, 23, 59, 59, 0.9999995});
  EXPECT_EQ(Log::LogLine("x"), "07-05-2003 23:59:59.9921875| x");
}

TEST_F(LogTest, WriteLogCompletesTheNameAndAppendsOneLine) {
  test::UseFakeClock({2003, 7, 5, 12, 34, 56, 0});
  std::string name = "STATUS.log";
  File::WriteLog(name, "one");
  EXPECT_EQ(name, ProgramDir() + "\\STATUS.log");
  name = "Custom";
  File::WriteLog(name, "two\r\nthree");
  EXPECT_EQ(name, ProgramDir() + "\\Custom.log");
  EXPECT_EQ(ReadHostFile("prog/Custom.log"), "07-05-2003 12:34:56| two\r\nthree\r\n");
  name = "C:\\Logs\\x";
  EXPECT_THROW(File::WriteLog(name, "four"), std::exception);  // C:\Logs does not exist
  WriteHostFile("drives/c/Logs/keep", "");
  name = "C:\\Logs\\x";
  File::WriteLog(name, "four");
  EXPECT_EQ(name, "C:\\Logs\\x.log");
  EXPECT_EQ(ReadHostFile("drives/c/Logs/x.log"), "07-05-2003 12:34:56| four\r\n");
}

TEST_F(LogTest, ANameWithoutADotGetsNoExtensionWhenTheProgramDirectoryHasOne) {
  std::filesystem::create_directories(Host("prog.d"));
  platform::SetProgramDirHost(Host("prog.d").string());
  std::string name = "trace";
  File::WriteLog(name, "x");
  EXPECT_TRUE(HostFileExists("prog.d/trace"));
}

TEST_F(LogTest, ResetsRotateTwoLogsAndDeleteTheStatusLog) {
  WriteDatabank("Database_IO.log", "new");
  WriteDatabank("Database_IO.log.x", "old");
  WriteDatabank("BXQ_use.log", "new");
  WriteDatabank("STATUS.log", "new");
  WriteDatabank("STATUS.log.x", "old");
  Data::ResetDatabankLog(true);
  File::ResetInterfaceLog(true);
  STATUS::ResetStatusLog(false);
  EXPECT_FALSE(HostFileExists("prog/Database_IO.log"));
  EXPECT_EQ(ReadDatabank("Database_IO.log.x"), "new");
  EXPECT_EQ(ReadDatabank("BXQ_use.log.x"), "new");
  EXPECT_FALSE(HostFileExists("prog/STATUS.log"));
  EXPECT_EQ(ReadDatabank("STATUS.log.x"), "old");
  EXPECT_TRUE(Data::state().DatabankLogOn);
  EXPECT_TRUE(File::state().InterfaceLogOn);
  EXPECT_TRUE(STATUS::state().StatusLogOn);
}

TEST_F(LogTest, AFolderInTheLogsPlaceIsLeftAlone) {
  std::filesystem::create_directories(Host("prog/Database_IO.log.x"));
  WriteDatabank("Database_IO.log", "new");
  EXPECT_THROW(Data::ResetDatabankLog(true), std::exception);  // the rename cannot replace it
  EXPECT_FALSE(Data::state().DatabankLogOn);
  EXPECT_EQ(ReadDatabank("Database_IO.log"), "new");
}

// The host files this process holds open whose names end with ending.
int OpenFilesEndingWith(const std::string& ending) {
  int count = 0;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const std::string target = std::filesystem::read_symlink(fd.path(), error).string();
    if (!error && target.ends_with(ending)) ++count;
  }
  return count;
}

// A log stays open between lines, but every line goes to the file that its
// name leads to when it is written: another program may rotate, reset or
// delete a log between two lines.
TEST_F(LogTest, EachLineGoesToTheFileTheLogsNameLeadsToNow) {
  test::UseFakeClock({2003, 7, 5, 12, 34, 56, 0});
  const std::string stamp = "07-05-2003 12:34:56| ";
  struct Change {
    const char* what;
    std::function<void()> change;
    std::string logAfter;  // the log after the change and a line "b"
  } changes[] = {
      {"nothing", [] {}, stamp + "a\r\n" + stamp + "b\r\n"},
      {"rotated",
       [this] {
         std::filesystem::rename(Host("prog/Database_IO.log"), Host("prog/Database_IO.log.x"));
       },
       stamp + "b\r\n"},
      {"deleted", [this] { std::filesystem::remove(Host("prog/Database_IO.log")); },
       stamp + "b\r\n"},
      {"replaced", [this] { WriteDatabank("Database_IO.log", "other\r\n"); },
       "other\r\n" + stamp + "b\r\n"},
  };
  for (const Change& c : changes) {
    std::filesystem::remove(Host("prog/Database_IO.log.x"));
    std::filesystem::remove(Host("prog/Database_IO.log"));
    Data::WriteDatabankLog("a");
    c.change();
    Data::WriteDatabankLog("b");
    EXPECT_EQ(ReadDatabank("Database_IO.log"), c.logAfter) << c.what;
    EXPECT_LE(OpenFilesEndingWith("Database_IO.log"), 1) << c.what;
    if (HostFileExists("prog/Database_IO.log.x")) {
      EXPECT_EQ(ReadDatabank("Database_IO.log.x"), stamp + "a\r\n") << c.what;
    }
  }
}

TEST_F(LogTest, AResetOfTheModulesClosesTheirLogs) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows keeps no log open between lines (platform/kept_files.cpp)";
#endif
  std::string name = "STATUS.log";
  File::WriteLog(name, "one");
  name = "BXQ_use.log";
  File::WriteLog(name, "two");
  Data::WriteDatabankLog("three");
  EXPECT_EQ(OpenFilesEndingWith(".log"), 3);
  const Data::State copy = Data::state();  // a copy holds no file of its own
  EXPECT_EQ(OpenFilesEndingWith(".log"), 3);
  ResetAllModules();
  EXPECT_EQ(OpenFilesEndingWith(".log"), 0);
}

}  // namespace
