// A scratch world for the STATUS registry's tests: logs on, the fake clock
// running, the registry's handlers and wait bounds back at their defaults,
// and helpers that write the STATUS databank (in the scratch temporary
// folder) as a peer program would, behind the store's back, at a point of an
// operation that its log lines mark.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/env.h"
#include "platform/failure.h"
#include "platform/host_defaults.h"
#include "platform/paths.h"
#include "platform/trust.h"
#include "status/hooks.h"
#include "status/location.h"
#include "status/state.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fault_env.h"
#include "tests/support/scratch.h"

class StatusTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    ResetHooks();
    for (const char* v : kBoundVariables) unsetenv(v);
    LogsOn();
    test::UseFakeClock({2003, 7, 5, 12, 34, 56, 0});
  }
  void TearDown() override {
    platform::UseEnv(nullptr);
    peer_.reset();
    ResetHooks();
    for (const char* v : kBoundVariables) unsetenv(v);
    ScratchTest::TearDown();
  }

  static void ResetHooks() {
    STATUS::SetWarningHandler({});
    STATUS::SetEventYieldHandler({});
  }

  // Why Windows would refuse to start programs from this world: the trusted
  // start holds the registry and the program to folders no other account
  // may change, which a build or scratch folder under Wine's view of /tmp
  // is not (a test starting a program skips there). Empty elsewhere.
  std::string RefusedHere() const {
#ifdef _WIN32
    if (!HostFileExists("tmp/STATUS")) WriteStatus("");
    std::string why = platform::DistrustOf(Host("tmp/STATUS").string(), "the STATUS databank");
    return why.empty() ? platform::DistrustOf(TALVDB_PATH, "the program") : why;
#else
    return "";
#endif
  }

  // The STATUS databank at its default place, the temporary directory.
  void WriteStatus(const std::string& bytes) const {
    WriteHostFile("tmp/STATUS", bytes);
  }
  std::string ReadStatus() const {
    return ReadHostFile("tmp/STATUS");
  }
  std::string StatusPath() const {
    return TempDir() + "\\STATUS";
  }

  // A peer program's write: replaces the first occurrence of from by to.
  void PeerWrites(const std::string& from, const std::string& to) const {
    std::string bytes = ReadStatus();
    size_t at = bytes.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    WriteStatus(bytes.replace(at, from.size(), to));
  }

  // content followed by a filler line that makes the whole exactly size bytes.
  static std::string SizedTo(const std::string& content, size_t size) {
    const std::string key = "Filler=";
    size_t fill = size - content.size() - key.size() - 2;
    return content + key + std::string(fill, 'x') + "\r\n";
  }

  std::vector<std::string> StatusLog() const {
    return LogMessages("STATUS.log");
  }
  // How many lines of STATUS.log say message.
  int Logged(const std::string& message) const {
    std::vector<std::string> log = StatusLog();
    return static_cast<int>(std::count(log.begin(), log.end(), message));
  }

  // Plays a peer program at an exact point of an operation, marked by its
  // log line: action runs at the operation's first call into the host after
  // line has been logged the given number of times.
  void PeerActsAfterLogLine(const std::string& line, int times, std::function<void()> action) {
    PeerActs(
        [this, line, times, done = false]() mutable {
          if (done || Logged(line) < times) return false;
          return done = true;
        },
        std::move(action));
  }
  // The same, each time line has been logged once more.
  void PeerActsAfterEachLogLine(const std::string& line, std::function<void()> action) {
    PeerActs(
        [this, line, acted = 0]() mutable {
          if (Logged(line) <= acted) return false;
          ++acted;
          return true;
        },
        std::move(action));
  }

  // The folder that holds the test programs and talvdb, in Windows form:
  // where a program registers its path, whatever folder holds its files.
  static std::string ExecutableDir() {
    std::string self = platform::ExecutablePath();
    return platform::WindowsFormOf(self.substr(0, self.rfind('/')));
  }

  // The path this test program registers: its folder and its name as ".EXE".
  static std::string OwnExecutable() {
    std::string self = std::filesystem::path(platform::ExecutablePath()).stem().string();
    return ExecutableDir() + "\\" + self + ".EXE";
  }

  // Runs action before each call into the host at which due() holds.
  void PeerActs(std::function<bool()> due, std::function<void()> action) {
    peer_ = std::make_unique<test::FaultEnv>(platform::CurrentEnv());
    peer_->before = [due, action](const std::string&, const std::string&) mutable {
      if (due()) action();
    };
    platform::UseEnv(peer_.get());
  }

 private:
  std::unique_ptr<test::FaultEnv> peer_;
  static constexpr const char* kBoundVariables[] = {
      "TALV_REGISTER_RETRY_SECONDS", "TALV_ENSURE_RUNNING_SECONDS", "TALV_REPAIR_WAIT_SECONDS"};
};
