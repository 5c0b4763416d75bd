// The registry's three waits for other programs each end after a bound: the
// read-back retries of RegisterApplication, EnsureRunning's wait for a started
// program, and StatusInit's wait for the repair. A wait that gives up writes a
// line to STATUS.log and keeps a warning (platform/warnings.h), which the
// program takes and shows, and start-up goes on.
// Each bound is a number of seconds, settable through an environment variable.
#pragma once

#include <string>
#include <string_view>

namespace STATUS {

inline constexpr const char* kRegisterRetryVariable = "TALV_REGISTER_RETRY_SECONDS";
inline constexpr double kRegisterRetryDefault = 10;
inline constexpr const char* kEnsureRunningVariable = "TALV_ENSURE_RUNNING_SECONDS";
inline constexpr double kEnsureRunningDefault = 60;
inline constexpr const char* kRepairWaitVariable = "TALV_REPAIR_WAIT_SECONDS";
inline constexpr double kRepairWaitDefault = 600;

// The variable's number of seconds, or the default when it is unset or not a
// number of at least 0.
double WaitBound(const char* variable, double defaultSeconds);

// A number of seconds as short decimal text ("10", "2.5").
std::string SecondsText(double seconds);

// Writes the log line and keeps the message as a warning.
void ReportGivingUp(std::string_view logLine, std::string_view message);

}  // namespace STATUS
