// Registering an application, its read-back, unregistering and further
// information.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "databank/query.h"
#include "databank/text.h"
#include "platform/clock.h"
#include "platform/failure.h"
#include "platform/host.h"
#include "platform/warnings.h"
#include "status/registry.h"
#include "tests/status/registry_fixture.h"
#include "tests/support/host_tools.h"

namespace {

using Lines = std::vector<std::string>;

// Every test starts with the databank located; Registered() is the log line each registration
// attempt writes for Pickstep.
class StatusRegistrationTest : public StatusTest {
 protected:
  void SetUp() override {
    StatusTest::SetUp();
    STATUS::LocateStatusDatabank();
  }
  std::string Registered() const {
    return "Registered application [Pickstep] at [" + OwnExecutable() + "]";
  }
};

TEST_F(StatusRegistrationTest, RegistrationWritesFourEntriesAndReadsThemBack) {
  // The four entries, in this order: running, the fake clock's date and time, and
  // ExecutablePath().
  STATUS::RegisterApplication("Pickstep");
  EXPECT_EQ(ReadStatus(),
            "Pickstep running=Yes\r\n"
            "Pickstep last login date=07-05-2003\r\n"
            "Pickstep last login time=12:34:56\r\n"
            "Pickstep path=" +
                OwnExecutable() + "\r\n");
  Lines log = StatusLog();
  EXPECT_EQ(log.back(), Registered());
  EXPECT_EQ(STATUS::ExecutablePath(), OwnExecutable());
}

// The path names the executable in its own folder: the family starts the
// program again from there, whichever folder holds the program's files.
TEST_F(StatusRegistrationTest, TheExecutablePathIsTheExecutablesFolderAndNameWithEXE) {
  struct Case {
    const char* situation;
    const char* name;        // the program's name as it was started
    const char* programDir;  // TALV_PROGRAM_DIR, "" for none
    bool overridden;         // the program's directory given as talvdb --program-dir gives it
    // Every case ends in ExecutableDir(), whatever the program directory; the last extension
    // becomes ".EXE", so "Pick.step.bin" gives "Pick.step.EXE", and a bare name just gains ".EXE".
    const char* path;        // after the executable's folder
  } cases[] = {
      {"a name with dots", "/x/Pick.step.bin", "prog", false, "\\Pick.step.EXE"},
      {"a bare name", "Vorrel", "prog", false, "\\Vorrel.EXE"},
      {"TALV_PROGRAM_DIR set", "status_tests", "prog", false, "\\status_tests.EXE"},
      {"--program-dir given", "status_tests", "", true, "\\status_tests.EXE"},
      {"the executable's folder writable", "status_tests", "", false, "\\status_tests.EXE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.situation);
    if (*c.programDir)
      setenv("TALV_PROGRAM_DIR", test::HostText(Host(c.programDir)).c_str(), 1);
    else
      unsetenv("TALV_PROGRAM_DIR");
    // A non-empty host folder plays talvdb's --program-dir; "" removes that override.
    platform::SetProgramDirHost(c.overridden ? Host("other").string() : "");
    std::string name = c.name;
    // The name as started is argv[0], which ExecutablePath reads.
    char* argv[] = {name.data()};
    platform::SetProcessArguments(1, argv);
    EXPECT_EQ(STATUS::ExecutablePath(), ExecutableDir() + c.path);
  }
  // Clears the override so that later tests do not see it.
  platform::SetProgramDirHost("");
}

TEST_F(StatusRegistrationTest, TheReadBackRetriesUntilItGivesYes) {
  struct Case {
    const char* peerValue;  // written over "Yes" before the first read-back
    bool retried;
    const char* logged;
  } cases[] = {{"yes", false, ""}, {"  Yes  ", false, ""}, {"YES", false, ""},
               {"No", true, "No"}, {"Y", true, "Y"},       {"", true, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.peerValue);
    // A fresh world per case, so the expected log starts with the location line.
    TearDown();
    SetUp();
    // The peer writes once the first registration is logged, before it is read back.
    PeerActsAfterLogLine(Registered(), 1, [&] {
      PeerWrites("Pickstep running=Yes", std::string("Pickstep running=") + c.peerValue);
    });
    STATUS::RegisterApplication("Pickstep");
    Lines log = StatusLog();
    Lines expected{"Located STATUS databank in [" + StatusPath() + "]", Registered()};
    if (c.retried) {
      expected.push_back(std::string("Registration was unsuccesfull [") + c.logged +
                         "]. Retrying...");
      expected.push_back(Registered());
    }
    EXPECT_EQ(log, expected);
    // After a retry the registration has written "Yes" again.
    EXPECT_EQ(text::Upper(Data::Query(StatusPath(), "Pickstep running")), "YES");
  }
}

TEST_F(StatusRegistrationTest, AReadBackThatNeverGivesYesEndsAtItsBound) {
  // A 1-second bound; with the peer writing No after every attempt and an attempt every 0.2
  // seconds, five retries come before the sixth gives up.
  setenv("TALV_REGISTER_RETRY_SECONDS", "1", 1);
  PeerActsAfterEachLogLine(Registered(),
                           [&] { PeerWrites("Pickstep running=Yes", "Pickstep running=No "); });
  testing::internal::CaptureStderr();
  STATUS::RegisterApplication("Pickstep");
  // The give-up warning goes to TakeWarnings, not to stderr.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  std::vector<std::string> warnings = platform::TakeWarnings();
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("registration of [Pickstep] did not read back within 1 seconds"),
            std::string::npos)
      << warnings[0];
  Lines log = StatusLog();
  EXPECT_EQ(log.back(), "Registration of [Pickstep] read back [No] for 1 seconds. Giving up.");
  // One attempt every 0.2 seconds: five failures with a retry, the sixth gives up.
  EXPECT_EQ(std::count(log.begin(), log.end(), "Registration was unsuccesfull [No]. Retrying..."),
            5);
}

TEST_F(StatusRegistrationTest, UnregisteringKeepsTheOtherEntries) {
  STATUS::RegisterApplication("Pickstep");
  STATUS::UnregisterApplication("Pickstep");
  // Unregistering only sets running to No, so the application stays installed.
  EXPECT_EQ(Data::Query(StatusPath(), "Pickstep running"), "No");
  EXPECT_EQ(Data::Query(StatusPath(), "Pickstep last login time"), "12:34:56");
  EXPECT_TRUE(STATUS::IsInstalled("Pickstep"));
  EXPECT_FALSE(STATUS::IsRunning("Pickstep"));
  Lines log = StatusLog();
  // The last two lines are those of IsInstalled and IsRunning, so the unregister line is third
  // from the end.
  EXPECT_EQ(log[log.size() - 3], "Unregistered application [Pickstep]");
}

TEST_F(StatusRegistrationTest, AdditionalInformationIsAKeyOfAppSpaceInfo) {
  // The key is the application name, a space and the info name, so "Pickstep ID" here; a missing
  // key reads as "" and is still logged.
  STATUS::SetAppInfo("Pickstep", "ID", "TALV Pickstep v100");
  STATUS::SetAppInfo("Pickstep", "Author", "Quellbrook");
  EXPECT_EQ(Data::Query(StatusPath(), "Pickstep ID"), "TALV Pickstep v100");
  EXPECT_EQ(STATUS::GetAppInfo("Pickstep", "Author"), "Quellbrook");
  EXPECT_EQ(STATUS::GetAppInfo("Pickstep", "Missing"), "");
  Lines log = StatusLog();
  EXPECT_EQ(Lines(log.end() - 4, log.end()),
            (Lines{"Registered additional information (ID) for [Pickstep]: [TALV Pickstep v100]",
                   "Registered additional information (Author) for [Pickstep]: [Quellbrook]",
                   "Retrieved additional information (Author) for [Pickstep]: [Quellbrook]",
                   "Retrieved additional information (Missing) for [Pickstep]: []"}));
}

// A name the STATUS databank could not read back as written ("A=B running"
// would read as key "A") is refused at once: no wait, nothing written.
TEST_F(StatusRegistrationTest, ANameTheRegistryCannotReadBackIsRefusedAtOnce) {
  // One other entry, so the databank can be checked unchanged after each refusal.
  WriteStatus("Other running=Yes\r\n");
  const std::vector<std::pair<const char*, std::function<void()>>> calls = {
      {"RegisterApplication", [] { STATUS::RegisterApplication("A=B"); }},
      {"RegisterApplication", [] { STATUS::RegisterApplication("A\r\nB"); }},
      {"RegisterApplication", [] { STATUS::RegisterApplication("A\nB"); }},
      {"UnregisterApplication", [] { STATUS::UnregisterApplication("A=B"); }},
      {"SetAppInfo", [] { STATUS::SetAppInfo("A=B", "ID", "x"); }},
      {"SetAppInfo", [] { STATUS::SetAppInfo("A", "I=D", "x"); }},
  };
  // Each refusal names its operation, and under half a second means that no retry wait ran.
  for (const auto& [operation, call] : calls) {
    SCOPED_TRACE(operation);
    float start = platform::SecondsSinceMidnight();
    try {
      call();
      ADD_FAILURE() << "not refused";
    } catch (const platform::ArgumentRefused& refused) {
      EXPECT_EQ(refused.operation(), operation) << refused.what();
    }
    EXPECT_LT(platform::SecondsSince(start), 0.5);
    EXPECT_EQ(ReadStatus(), "Other running=Yes\r\n");
  }
}

// A script that an interpreter runs registers what starts it again: the
// interpreter (the running executable) given the script; a command the
// program gives is recorded instead.
TEST_F(StatusRegistrationTest, AScriptRegistersItsInterpreterAndTheScript) {
  SKIP_ON_WINDOWS("needs Linux, not run on Windows: the interpreter found through /proc/self/exe");
  WriteHostFile("home/tools/run me.py", "print()\n");
  std::string script = Host("home/tools/run me.py").string();
  char* argv[] = {script.data()};
  platform::SetProcessArguments(1, argv);
  // The interpreter is the running executable's own file name, placed in ExecutableDir().
  const std::string interpreter =
      ExecutableDir() + "\\" + std::filesystem::read_symlink("/proc/self/exe").filename().string();
  // Both interpreter and script are quoted, so the script's space survives.
  EXPECT_EQ(STATUS::ExecutablePath(), "\"" + interpreter + "\" \"" + script + "\"");

  // While a launch command is set it is recorded verbatim as the path; clearing it brings back the
  // derived interpreter-and-script form.
  platform::SetLaunchCommand("C:\\Tools\\Run.EXE --again");
  STATUS::RegisterApplication("PyTool");
  EXPECT_EQ(Data::Query(StatusPath(), "PyTool path"), "C:\\Tools\\Run.EXE --again");
  platform::SetLaunchCommand("");
  EXPECT_EQ(STATUS::ExecutablePath(), "\"" + interpreter + "\" \"" + script + "\"");
}

// Every operation locates the STATUS databank first when it has not been.
TEST_F(StatusRegistrationTest, EachOperationLocatesTheDatabankFirst) {
  // EnsureRunning is given an application that is not registered.
  std::vector<std::pair<const char*, std::function<void()>>> operations = {
      {"RegisterApplication", [] { STATUS::RegisterApplication("A"); }},
      {"UnregisterApplication", [] { STATUS::UnregisterApplication("A"); }},
      {"SetAppInfo", [] { STATUS::SetAppInfo("A", "I", "v"); }},
      {"GetAppInfo", [] { STATUS::GetAppInfo("A", "I"); }},
      {"GetLocalID", [] { STATUS::GetLocalID(); }},
      {"GetPulse", [] { STATUS::GetPulse(); }},
      {"GetRunTime", [] { STATUS::GetRunTime("A"); }},
      {"GetRunDate", [] { STATUS::GetRunDate("A"); }},
      {"GetRunPath", [] { STATUS::GetRunPath("A"); }},
      {"IsInstalled", [] { STATUS::IsInstalled("A"); }},
      {"IsRunning", [] { STATUS::IsRunning("A"); }},
      {"EnsureRunning", [] { STATUS::EnsureRunning("Unknown", 6); }},
  };
  for (auto& [name, run] : operations) {
    SCOPED_TRACE(name);
    // An empty StatusPath counts as not located; removing the log makes log[0] the location line.
    STATUS::state().StatusPath.clear();
    std::filesystem::remove(Host("prog/STATUS.log"));
    run();
    Lines log = StatusLog();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[0], "Located STATUS databank in [" + StatusPath() + "]");
    // log[1] is the check whether Vorrel is installed, as in StatusInit.
    EXPECT_EQ(log[2], "");  // the end of StatusInit
  }
}

}  // namespace
