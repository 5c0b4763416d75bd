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

#include "pickstep/logs.h"
#include "pickstep/program.h"
#include "pickstep/registry.h"
#include "pickstep/text.h"
#include "tools/console/console_text.h"

namespace {

constexpr const char* kAppName = "Vorrel";
constexpr double kMinimumRunSeconds = 2.0;

// A log line that cannot be written costs the report nothing else.
void LogQuietly(const std::string& message) {
  try {
    pickstep::WriteStatusLog("Vorrel: " + message);
  } catch (const std::exception&) {
  }
}

void Report(const char* what, const std::exception& failure) {
  std::string message = std::string(what) + ": " + failure.what();
  std::cerr << "vorrel: " << pickstep::AnsiToUtf8(message) << std::endl;
  LogQuietly(message);
}

// What went wrong without failing (a wait that gave up, a log line not
// written), which the library keeps for its program to show.
int PrintWarningsAndEnd(int status) {
  for (const std::string& warning : pickstep::TakeWarnings())
    std::cerr << "vorrel: warning: " << pickstep::AnsiToUtf8(warning) << std::endl;
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  pickstep::StartProgram(argc, argv);
  tools::WriteConsolesAsText();
  if (argc > 1) {
    std::cout << "usage: vorrel\n  Compacts the STATUS databank of the TALV programs: each key "
                 "once with its\n  present value, no blank lines, no padding.\n";
    return std::string(argv[1]) == "--help" ? 0 : 2;
  }
  // The logs are on, as in every program of the family, but not reset.
  pickstep::SetLogging(true);
  try {
    pickstep::LocateStatusDatabank();
    pickstep::RegisterApplication(kAppName);
  } catch (const std::exception& failure) {
    Report("start-up", failure);
    return PrintWarningsAndEnd(1);
  }
  const float registered = pickstep::SecondsSinceMidnight();
  int status = 0;
  try {
    pickstep::CompactionResult result = pickstep::CompactStatusDatabank();
    std::string message =
        std::string("STATUS databank ") + (result.rebuilt ? "compacted" : "already compact") +
        ": " + std::to_string(result.before) + " -> " + std::to_string(result.after) + " bytes";
    std::cout << "vorrel: " << message << std::endl;
    LogQuietly(message);
  } catch (const std::exception& failure) {
    Report("compaction", failure);
    status = 1;
  }
  double remaining = kMinimumRunSeconds - pickstep::SecondsSince(registered);
  if (remaining > 0) pickstep::SleepSeconds(remaining);
  try {
    pickstep::UnregisterApplication(kAppName);
  } catch (const std::exception& failure) {
    Report("unregister", failure);
    status = 1;
  }
  return PrintWarningsAndEnd(status);
}
