// ResetAllModules gives every module the state of a freshly started program:
// a run of the same operations in a fresh process and after a reset that
// follows a busy one gives the same logs, files and answers.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/declarations.h"
#include "app/modules.h"
#include "databank/lock.h"
#include "databank/query.h"
#include "databank/serial.h"
#include "databank/set.h"
#include "databank/state.h"
#include "interface/entries.h"
#include "platform/file_number.h"
#include "platform/flush_setting.h"
#include "platform/host.h"
#include "platform/warnings.h"
#include "status/hooks.h"
#include "status/registration.h"
#include "status/state.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fault_env.h"
#include "tests/support/scratch.h"

namespace {

namespace fs = std::filesystem;

class ModulesTest : public ScratchTest {
 protected:
  // The same operations, on the same files, at the same fake time; what they
  // leave behind and answer, as one text.
  std::string Scenario() {
    for (const char* folder : {"prog", "tmp", "drives"}) fs::remove_all(Host(folder));
    for (const char* folder : {"prog", "tmp"}) fs::create_directories(Host(folder));
    WriteDatabank("cfg.txt", "Colour=Red\r\nItem1=a\r\n");
    test::UseFakeClock({2024, 3, 1, 10, 0, 0, 0.5});
    test::AgeFilesUnderFakeClock();
    LogsOn();
    std::string trace = Data::Query("cfg.txt", "Colour") + "|";
    std::string value = "Blue";
    Data::Set("cfg.txt", "Colour", value);
    trace += std::to_string(Data::CountSeries("cfg.txt", "Item")) + "|";
    std::string item = "b";
    Data::AppendSerial("cfg.txt", "Item", item);
    std::string queue = "Q.txt";
    File::WriteEntry(queue, "a message");
    STATUS::RegisterApplication("Pickstep");
    for (const char* file :
         {"prog/cfg.txt", "prog/Q.txt", "prog/Database_IO.log", "prog/BXQ_use.log",
          "prog/STATUS.log", "tmp/STATUS", "drives/c/FileLoc"})
      trace += std::string(file) + ":\n" + ReadHostFile(file) + "\n";
    test::UseRealClock();
    return trace;
  }
};

TEST_F(ModulesTest, AfterAResetEveryModuleBehavesAsInAFreshProcess) {
  const std::string fresh = Scenario();

  // A busy run leaves something in every module.
  Data::state().CachingOff = true;
  Data::state().WriteCachingOff = true;
  Data::state().TempDir = "C:\\Elsewhere";
  Declarations::state().CurrentStep = 3;
  Declarations::state().PendingAnswers[2] = 1;
  STATUS::state().StatusPath = "C:\\Other\\STATUS";
  STATUS::SetWarningHandler([](const std::string&, const std::string&) {});
  platform::SetProgramDirHost(Host("work").string());
  platform::SetCommandLine("other.txt");
  platform::SetFlushEveryWrite(true);
  platform::Warn("a warning nobody took");
  test::FaultEnv host(platform::CurrentEnv());
  platform::UseEnv(&host);
  platform::FileNumber held;  // a file still open across the reset

  ResetAllModules();
  EXPECT_EQ(Scenario(), fresh);
  EXPECT_TRUE(platform::TakeWarnings().empty());
}

}  // namespace
