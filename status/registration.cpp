/*
 * Writes an application's registration entries into the STATUS databank and reads the running
 * entry back to confirm it, retrying until a time bound runs out. ExecutablePath builds the path
 * entry from the launch command, from a script's interpreter, or from the program's own file name.
 * QuotedArgument quotes the script for that command line. Each public operation refuses keys
 * holding "=", CR or LF before it touches the databank.
 */
#include "status/registration.h"

#include "databank/text.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/environment.h"
#include "platform/failure.h"
#include "platform/host.h"
#include "platform/paths.h"
#include "status/hooks.h"
#include "status/module.h"
#include "status/wait_bounds.h"

namespace STATUS {

namespace {

// An argument quoted by the rules the launcher splits a command line by: a
// quote inside is \", and backslashes before a quote or the closing quote are
// doubled.
std::string QuotedArgument(std::string_view text) {
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (char c : text) {
    if (c == '\\') {
      // Backslashes are copied as they come and only counted, since they need doubling only when a
      // quote follows them.
      ++backslashes;
    } else {
      // Before a quote, backslashes+1 more are added, so n copied backslashes become 2n and one
      // more escapes the quote: a\"b gives a\\\"b.
      if (c == '"') quoted.append(backslashes + 1, '\\');
      backslashes = 0;
    }
    quoted += c;
  }
  quoted.append(backslashes, '\\');
  return quoted + "\"";
}

}  // namespace

std::string ExecutablePath() {
  if (!platform::LaunchCommand().empty()) return platform::LaunchCommand();
  const platform::HostSettings& host = platform::Host();
  // A script is started again by its interpreter, given the script.
  if (!host.scriptHost.empty())
    return "\"" + platform::WindowsFormOf(host.executableHost) + "\" " +
           QuotedArgument(platform::Utf8ToAnsi(host.scriptHost));
  std::string name = platform::ProgramFileName();
  size_t dot = name.rfind('.');
  // Only an extension is cut off. A name that starts with a dot, such as .hidden, keeps its whole
  // text.
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return platform::LaunchDirectory() + "\\" + name + ".EXE";
}

void RegisterApplication(std::string_view app) {
  platform::OperationScope operation("RegisterApplication");
  RefuseUnreadableName("application name", app);
  const std::string name(app);
  const double bound = WaitBound(kRegisterRetryVariable, kRegisterRetryDefault);
  const float start = platform::SecondsSinceMidnight();
  for (;;) {
    EnsureLocated();
    SetStatus(name + " running", "Yes");
    platform::LocalTime now = platform::Now();
    SetStatus(name + " last login date", platform::DateText(now));
    SetStatus(name + " last login time", platform::TimeText(now));
    std::string path = ExecutablePath();
    SetStatus(name + " path", path);
    Log("Registered application [" + name + "] at [" + path + "]");
    std::string value = QueryStatus(name + " running");
    // The value passes if it is "YES" in any case with spaces around it, as the padding of
    // in-place writes leaves it, so " yes " passes while "No" or an empty value retries.
    if (text::Upper(text::TrimView(value)) == "YES") return;
    // The bound is checked only after an attempt, so at least one attempt runs even with a bound
    // of 0.
    if (platform::SecondsSince(start) >= bound) {
      std::string seconds = SecondsText(bound);
      ReportGivingUp("Registration of [" + name + "] read back [" + value + "] for " + seconds +
                         " seconds. Giving up.",
                     "the registration of [" + name + "] did not read back within " + seconds +
                         " seconds; going on unregistered.");
      return;
    }
    // Only the running entry was read back; the other three entries are rewritten on each attempt
    // without being checked.
    Log("Registration was unsuccesfull [" + value + "]. Retrying...");
    platform::SleepSeconds(kRegisterRetryPauseSeconds);
  }
}

void UnregisterApplication(std::string_view app) {
  platform::OperationScope operation("UnregisterApplication");
  RefuseUnreadableName("application name", app);
  EnsureLocated();
  SetStatus(std::string(app) + " running", "No");
  Log("Unregistered application [" + std::string(app) + "]");
}

void SetAppInfo(std::string_view app, std::string_view info, std::string_view value) {
  platform::OperationScope operation("SetAppInfo");
  RefuseUnreadableName("application name", app);
  RefuseUnreadableName("information name", info);
  EnsureLocated();
  SetStatus(std::string(app) + " " + std::string(info), value);
  Log("Registered additional information (" + std::string(info) + ") for [" + std::string(app) +
      "]: [" + std::string(value) + "]");
}

}  // namespace STATUS
