#include "status/location.h"

#include <algorithm>
#include <cmath>

#include "databank/paths.h"
#include "databank/query.h"
#include "databank/set.h"
#include "databank/state.h"
#include "platform/clock.h"
#include "platform/failure.h"
#include "platform/file_info.h"
#include "platform/file_names.h"
#include "platform/private_folder.h"
#include "status/application.h"
#include "status/hooks.h"
#include "status/module.h"
#include "status/state.h"
#include "status/wait_bounds.h"

namespace STATUS {
namespace {

constexpr const char* kLocationDatabank = "C:\\FileLoc";

// Checks about once a second until the file is below the resume limit and the
// maintenance program has recorded that it no longer runs, or the bound ends
// the wait. The window's events are not serviced meanwhile.
void WaitForRepair() {
  const double bound = WaitBound(kRepairWaitVariable, kRepairWaitDefault);
  const float start = platform::SecondsSinceMidnight();
  platform::SecondMark check;
  for (;;) {
    const float now = platform::SecondsSinceMidnight();
    if (check.SinceMark(now) >= 1.0f) {
      check.Mark(now);
      Log("Waiting...");
      if (StatusDatabankLength() < kResumeLimit && !IsRunning(kMaintenanceApp)) {
        Log("Vorrel program finnished.");
        return;
      }
    }
    if (platform::SecondsSince(start) >= bound) {
      std::string seconds = SecondsText(bound);
      ReportGivingUp(
          "Gave up waiting for the repair after " + seconds + " seconds. Resuming.",
          "the STATUS databank was not repaired within " + seconds + " seconds; start-up goes on.");
      return;
    }
    double untilNext = 1.0 - check.SinceMark(platform::SecondsSinceMidnight());
    platform::SleepSeconds(std::clamp(untilNext, 0.01, 1.0));
  }
}

}  // namespace

std::string WarningText() {
  return "The STATUS databank size has been determined to be too big (over 30k), which would "
         "otherwise cause this application to stop responding. \r\n\r\n"
         "This application will now wait until the error is repaired and then resume loading."
         "\r\n\r\n"
         "Press OK to begin.";
}

void LocateStatusDatabank() {
  State& s = state();
  s.StatusPath = Data::Query(kLocationDatabank, "STATUS");
  if (s.StatusPath.empty()) {
    // Where other users may write, a STATUS databank of theirs could be in
    // the way: the default place is then a folder of this user's own.
    s.StatusPath = platform::PrivateFolderIn(Data::state().TempDir) + "\\STATUS";
    std::string value = s.StatusPath;
    Data::Set(kLocationDatabank, "STATUS", value);
  } else {
    platform::KeepPrivateFolderOf(s.StatusPath);
  }
  Log("Located STATUS databank in [" + s.StatusPath + "]");
}

uint64_t StatusDatabankLength() {
  const std::string& name = state().StatusPath;
  platform::FileInfo info = platform::Stat(Data::ResolveDatabankPath(name));
  if (!info.IsFile()) platform::Fail("get file length", name, "the file does not exist");
  return info.length;
}

void StatusInit() {
  platform::OperationScope operation("StatusInit");
  LocateStatusDatabank();
  if (IsInstalled(kMaintenanceApp)) {
    uint64_t length = StatusDatabankLength();
    Log("Databank size [" + std::to_string(length) + "]");
    if (length > kWarningLimit) {
      ShowWarning(kWarningTitle, WarningText());
      Log("Problem. Starting Vorrel program.");
      EnsureRunning(kMaintenanceApp, kMinimizedNoFocus);
      WaitForRepair();
    }
  }
  Log("");
}

}  // namespace STATUS
