// Whether applications are installed and running, starting them from the
// registry, and EnsureRunning with its wait.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "databank/query.h"
#include "platform/paths.h"
#include "platform/warnings.h"
#include "status/registry.h"
#include "tests/status/registry_fixture.h"

#ifdef _WIN32
#include "tests/windows/access_rights.h"
#endif

namespace {

using Lines = std::vector<std::string>;

class StatusApplicationTest : public StatusTest {
 protected:
  void SetUp() override {
    StatusTest::SetUp();
    // Runs after the base SetUp, so every test starts with the status databank located and its
    // WriteStatus contents are what STATUS reads.
    STATUS::LocateStatusDatabank();
  }
  // talvdb as a registered program: it starts, does its work and ends, but
  // never registers itself.
  static std::string Talvdb() { return platform::WindowsFormOf(TALVDB_PATH) + ".EXE"; }
  // Lets other users write the file, or no longer.
  static void OthersMayWrite(const std::string& file, bool may) {
#ifdef _WIN32
    // On Windows the write right is changed for Everyone in the file's access list, and the helper
    // returns ERROR_SUCCESS when that worked.
    ASSERT_EQ(test::ChangeEveryone(file, FILE_GENERIC_WRITE, !may),
              static_cast<DWORD>(ERROR_SUCCESS));
#else
    // On POSIX only the others-write bit is added or removed; the owner and group bits stay as
    // they were.
    std::filesystem::permissions(
        file, std::filesystem::perms::others_write,
        may ? std::filesystem::perm_options::add : std::filesystem::perm_options::remove);
#endif
  }
  // Waits (really: the started program is another process) for a file.
  std::string AwaitHostFile(const std::string& relative) const {
    // Polls every 10 ms, at most 1000 times (about ten seconds); if the file never appears it is
    // read all the same, and the comparison on its contents reports that.
    for (int i = 0; i < 1000 && !HostFileExists(relative); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return ReadHostFile(relative);
  }
};

// Each case rewrites the whole databank: a path of only spaces counts as blank, and a running
// entry without a path does not make the application installed.
TEST_F(StatusApplicationTest, InstalledMeansAPathThatIsNotBlank) {
  struct Case {
    const char* databank;
    bool installed;
  } cases[] = {{"App path=C:\\App.EXE\r\n", true},
               {"App path=   \r\n", false},
               {"App running=Yes\r\n", false},
               {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.databank);
    WriteStatus(c.databank);
    EXPECT_EQ(STATUS::IsInstalled("App"), c.installed);
    EXPECT_EQ(StatusLog().back(), std::string("Determined if [App] is installed as [") +
                                      (c.installed ? "True" : "False") + "]");
  }
}

// "Yes" is compared ignoring case and surrounding spaces; "Yes." and "Y" do not count.
TEST_F(StatusApplicationTest, RunningMeansYesInAnyCase) {
  struct Case {
    const char* value;
    bool running;
  } cases[] = {{"Yes", true}, {"yes", true}, {"  YES  ", true}, {"Yes.", false},
               {"No", false}, {"Y", false},  {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    WriteStatus(std::string("App running=") + c.value + "\r\n");
    EXPECT_EQ(STATUS::IsRunning("App"), c.running);
    EXPECT_EQ(StatusLog().back(), std::string("Determined if [App] is running as [") +
                                      (c.running ? "True" : "False") + "]");
  }
}

TEST_F(StatusApplicationTest, AnApplicationThatRunsIsNotStartedAgain) {
  // The path names no program: starting it would fail.
  WriteStatus("App path=C:\\Nowhere\\App.EXE\r\nApp running=Yes\r\n");
  // Since the databank already says Yes, nothing is started; had a start been tried, the path
  // naming no program would have thrown.
  STATUS::EnsureRunning("App", 6);
  Lines log = StatusLog();
  ASSERT_FALSE(log.empty());
  // The log's first line is left out, and the check starts at the "Supposed to" line.
  EXPECT_EQ(Lines(log.begin() + 1, log.end()),
            (Lines{"Supposed to make sure [App] is running...",
                   "Determined if [App] is installed as [True]",
                   "Determined if [App] is running as [True]", " App now running!"}));
}

TEST_F(StatusApplicationTest, AnApplicationThatIsNotInstalledIsNotStarted) {
  WriteStatus("App running=No\r\n");
  // With no path entry the application is not installed, so EnsureRunning logs that and returns
  // without throwing or starting anything.
  STATUS::EnsureRunning("App", 6);
  EXPECT_EQ(StatusLog().back(), " App not installed");
}

TEST_F(StatusApplicationTest, RunApplicationStartsTheRegisteredCommandLine) {
  if (std::string why = RefusedHere(); !why.empty()) GTEST_SKIP() << why;
  // The quoted value holds the characters ";", "$", "`" and "|"; finding it unchanged in C:\Out
  // (drives/c/Out in scratch) shows the command line was split without a shell.
  std::string command = Talvdb() + " set C:\\Out Key \"a; b $HOME `x` | y\"";
  WriteStatus("Tool path=" + command + "\r\n");
  STATUS::RunApplication("Tool", 6);
  EXPECT_EQ(StatusLog().back(),
            "Running application [Tool] (path is [" + command + "]) in state [6]");
  // No shell saw the text: the value arrives as it was written.
  EXPECT_EQ(AwaitHostFile("drives/c/Out"), "Key=a; b $HOME `x` | y\r\n");
}

// A registered script is run as the user, as the program is: one that other
// users may change is refused, and nothing starts.
TEST_F(StatusApplicationTest, AScriptOthersMayChangeIsNotStarted) {
  if (std::string why = RefusedHere(); !why.empty()) GTEST_SKIP() << why;
  WriteHostFile("home/tools/run.py", "");
  const std::string script = Host("home/tools/run.py").string();
  WriteStatus("Tool path=" + Talvdb() + " \"" + script + "\"\r\n");
  // With the script writable by others, RunApplication must throw a Failure naming the untrusted
  // script and log the refusal; ADD_FAILURE fires if it returns instead.
  OthersMayWrite(script, true);
  try {
    STATUS::RunApplication("Tool", 6);
    ADD_FAILURE() << "started";
  } catch (const platform::Failure& refused) {
    EXPECT_NE(std::string(refused.what()).find("not trusted: the script"), std::string::npos)
        << refused.what();
  }
  EXPECT_NE(StatusLog().back().find("Refused to run application [Tool]"), std::string::npos);
  // Once the bit is removed again, the same entry is run and logged.
  OthersMayWrite(script, false);
  STATUS::RunApplication("Tool", 6);
  EXPECT_NE(StatusLog().back().find("Running application [Tool]"), std::string::npos);
}

TEST_F(StatusApplicationTest, AProgramThatCannotBeStartedFailsBeforeTheLogLine) {
  for (const char* path : {"C:\\Nowhere\\App.EXE", "   "}) {
    SCOPED_TRACE(path);
    WriteStatus(std::string("App path=") + path + "\r\nApp running=No\r\n");
    // The log is removed first, so an empty log proves nothing was logged before the throw,
    // whether the path names no program or is blank.
    std::filesystem::remove(Host("prog/STATUS.log"));
    EXPECT_THROW(STATUS::RunApplication("App", 6), platform::Failure);
    EXPECT_TRUE(StatusLog().empty());
  }
  WriteStatus("App path=C:\\Nowhere\\App.EXE\r\nApp running=No\r\n");
  // EnsureRunning lets the same failure through rather than going on to report the application
  // running.
  EXPECT_THROW(STATUS::EnsureRunning("App", 6), platform::Failure);
  EXPECT_NE(StatusLog().back(), " App now running!");
}

TEST_F(StatusApplicationTest, EnsureRunningWaitsYieldingUntilTheProgramHasRegistered) {
  if (std::string why = RefusedHere(); !why.empty()) GTEST_SKIP() << why;
  WriteStatus("Tool path=" + Talvdb() + " clear-caches\r\nTool running=No\r\n");
  int yields = 0;
  STATUS::SetEventYieldHandler([&] { ++yields; });
  // The program registers after the wait's first check, the third time
  // EnsureRunning finds it not running.
  PeerActsAfterLogLine("Determined if [Tool] is running as [False]", 3,
                       [this] { PeerWrites("Tool running=No", "Tool running=Yes"); });
  // Taken after the peer is set up: the third False answer comes from the wait's first check, so
  // the True one ends about two seconds after this start.
  float start = platform::SecondsSinceMidnight();
  STATUS::EnsureRunning("Tool", 6);
  EXPECT_NEAR(platform::SecondsSinceMidnight() - start, 2.0f, 0.2f);
  // At one yield per 0.05 s, two seconds would give 40 yields; 36 leaves ten percent slack.
  EXPECT_GE(yields, 2 * 18);  // one yield per 0.05 seconds
  Lines log = StatusLog();
  ASSERT_GE(log.size(), 6u);
  Lines tail(log.end() - 6, log.end());
  EXPECT_EQ(
      tail,
      (Lines{"Running application [Tool] (path is [" + Talvdb() + " clear-caches]) in state [6]",
             "Determined if [Tool] is running as [False]", " App not yet running, waiting...",
             "Determined if [Tool] is running as [False]",
             "Determined if [Tool] is running as [True]", " App now running!"}));
}

TEST_F(StatusApplicationTest, EnsureRunningGivesUpAtItsBound) {
  if (std::string why = RefusedHere(); !why.empty()) GTEST_SKIP() << why;
  // Bounds the wait at three seconds; talvdb's clear-caches ends without ever registering, so the
  // bound is reached.
  setenv("TALV_ENSURE_RUNNING_SECONDS", "3", 1);
  WriteStatus("Tool path=" + Talvdb() + " clear-caches\r\nTool running=No\r\n");
  testing::internal::CaptureStderr();
  STATUS::EnsureRunning("Tool", 6);
  // Giving up writes nothing to stderr; the notice arrives as exactly one kept warning instead.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  std::vector<std::string> warnings = platform::TakeWarnings();
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("[Tool] did not register as running within 3 seconds; going on."),
            std::string::npos)
      << warnings[0];
  Lines log = StatusLog();
  EXPECT_EQ(log.back(), " App still not running after 3 seconds, giving up");
  // With a three-second bound, the log shows five checks that found the tool not running.
  EXPECT_EQ(std::count(log.begin(), log.end(), "Determined if [Tool] is running as [False]"), 5);
}

}  // namespace
