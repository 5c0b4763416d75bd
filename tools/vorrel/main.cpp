// vorrel, the family's maintenance program: registers itself as running,
// compacts the STATUS databank and records that it no longer runs. The STATUS
// registry starts it when the STATUS databank has grown too large and waits
// for it, checking once a second, so it stays registered for at least two
// seconds. Its start-up leaves the shared logs as they are (other programs
// write them) and does not run the size check, which would start it again.
// What it reports goes to STATUS.log as well as to its own output: started by
// the registry, its output is the null device, and the log is what is read.
#include <exception>
#include <iostream>
#include <string>

#include "databank/state.h"
#include "interface/state.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/host.h"
#include "status/compaction.h"
#include "status/location.h"
#include "status/module.h"
#include "status/registration.h"
#include "status/state.h"
#include "status/wait_bounds.h"

namespace {

constexpr const char* kAppName = "Vorrel";
constexpr double kMinimumRunSeconds = 2.0;

// A log line that cannot be written costs the report nothing else.
void LogQuietly(const std::string& message) {
  try {
    STATUS::Log("Vorrel: " + message);
  } catch (const std::exception&) {
  }
}

void Report(const char* what, const std::exception& failure) {
  std::string message = std::string(what) + ": " + failure.what();
  std::cerr << "vorrel: " << platform::AnsiToUtf8(message) << std::endl;
  LogQuietly(message);
}

}  // namespace

int main(int argc, char** argv) {
  platform::SetProcessArguments(argc, argv);
  if (argc > 1) {
    std::cout << "usage: vorrel\n  Compacts the STATUS databank of the TALV programs: each key "
                 "once with its\n  present value, no blank lines, no padding.\n";
    return std::string(argv[1]) == "--help" ? 0 : 2;
  }
  // The logs are on, as in every program of the family, but not reset.
  Data::state().DatabankLogOn = true;
  File::state().InterfaceLogOn = true;
  STATUS::state().StatusLogOn = true;
  try {
    STATUS::LocateStatusDatabank();
    STATUS::RegisterApplication(kAppName);
  } catch (const std::exception& failure) {
    Report("start-up", failure);
    return 1;
  }
  const float registered = platform::SecondsSinceMidnight();
  int status = 0;
  try {
    STATUS::CompactionResult result = STATUS::CompactStatusDatabank();
    std::string message =
        std::string("STATUS databank ") + (result.rebuilt ? "compacted" : "already compact") +
        ": " + std::to_string(result.before) + " -> " + std::to_string(result.after) + " bytes";
    std::cout << "vorrel: " << message << std::endl;
    LogQuietly(message);
  } catch (const std::exception& failure) {
    Report("compaction", failure);
    status = 1;
  }
  double remaining = kMinimumRunSeconds - platform::SecondsSince(registered);
  if (remaining > 0) platform::SleepSeconds(remaining);
  try {
    STATUS::UnregisterApplication(kAppName);
  } catch (const std::exception& failure) {
    Report("unregister", failure);
    status = 1;
  }
  return status;
}
