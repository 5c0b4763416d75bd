/*
 * Answers whether an application is installed or running by querying its "<app> path" and "<app>
 * running" status entries, and starts it from the path entry. EnsureRunning chains these steps: it
 * checks the install, checks running, starts the program, checks again, and only then polls
 * through WaitUntilRunning. Each public function opens an operation scope and calls EnsureLocated
 * before any query.
 */
#include "status/application.h"

#include <cmath>
#include <string>

#include "databank/caches.h"
#include "databank/text.h"
#include "platform/clock.h"
#include "platform/failure.h"
#include "status/hooks.h"
#include "status/module.h"
#include "status/trusted_start.h"
#include "status/wait_bounds.h"

namespace STATUS {
namespace {

// Step by step: a mark, the cached running entries dropped so the test reads
// the file, yields until the clock has moved a second from the mark, then the
// test. False when the bound ends the wait.
bool WaitUntilRunning(std::string_view app) {
  const double bound = WaitBound(kEnsureRunningVariable, kEnsureRunningDefault);
  // The overall bound is measured from this start, across every round of the loop.
  const float start = platform::SecondsSinceMidnight();
  for (;;) {
    platform::SecondMark mark;
    mark.Mark(platform::SecondsSinceMidnight());
    std::string key = std::string(app) + " running";
    // Dropping the cached entry makes IsRunning's query read the file afresh rather than return
    // the value seen last round.
    Data::ForgetCached(key);
    do {
      YieldToEvents();
      platform::SleepSeconds(kYieldPauseSeconds);
    } while (mark.SinceMark(platform::SecondsSinceMidnight()) < 1.0f);
    if (IsRunning(app)) return true;
    // The bound is checked only after a failed test, so even a zero bound gives the application
    // one full round.
    if (platform::SecondsSince(start) >= bound) {
      std::string seconds = SecondsText(bound);
      std::string message = "[";
      message += app;
      message += "] did not register as running within " + seconds + " seconds; going on.";
      ReportGivingUp(" App still not running after " + seconds + " seconds, giving up", message);
      return false;
    }
  }
}

}  // namespace

bool IsInstalled(std::string_view app) {
  platform::OperationScope operation("IsInstalled");
  EnsureLocated();
  // A path entry of only spaces counts as not installed.
  bool installed = !text::TrimView(QueryStatus(std::string(app) + " path")).empty();
  Log("Determined if [" + std::string(app) + "] is installed as [" + FlagText(installed) + "]");
  return installed;
}

bool IsRunning(std::string_view app) {
  platform::OperationScope operation("IsRunning");
  EnsureLocated();
  std::string value = QueryStatus(std::string(app) + " running");
  // A value of " yes " trims and capitalises to "YES", so it counts as running; "Y" or "TRUE" do
  // not.
  bool running = text::Upper(text::TrimView(value)) == "YES";
  Log("Determined if [" + std::string(app) + "] is running as [" + FlagText(running) + "]");
  return running;
}

void RunApplication(std::string_view app, int32_t windowState) {
  platform::OperationScope operation("RunApplication");
  EnsureLocated();
  std::string command = QueryStatus(std::string(app) + " path");
  StartTrustedProgram(app, command, windowState);
  Log("Running application [" + std::string(app) + "] (path is [" + command + "]) in state [" +
      std::to_string(windowState) + "]");
}

void EnsureRunning(std::string_view app, int32_t windowState) {
  platform::OperationScope operation("EnsureRunning");
  EnsureLocated();
  Log("Supposed to make sure [" + std::string(app) + "] is running...");
  if (!IsInstalled(app)) {
    Log(" App not installed");
    return;
  }
  if (!IsRunning(app)) {
    Log(" App found not to be running");
    RunApplication(app, windowState);
    // An application that registers itself quickly skips the wait entirely.
    if (!IsRunning(app)) {
      Log(" App not yet running, waiting...");
      // On giving up it returns before the "now running" log line.
      if (!WaitUntilRunning(app)) return;
    }
  }
  Log(" App now running!");
}

}  // namespace STATUS
