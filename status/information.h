// Reading the registry: further information about an application, the date,
// time and path of its last registration, and the two values that belong to
// the whole installation, the local ID and the pulse. Each read is logged.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace STATUS {

std::string GetAppInfo(std::string_view app, std::string_view info);
// The "Local ID" entry, read anew each time; empty when missing.
std::string GetLocalID();
// The leading number of the "Pulse" entry, rounded half to even; a missing or
// zero pulse is recorded as 1000. A pulse beyond 32 bits fails after its log
// line.
int32_t GetPulse();
std::string GetRunTime(std::string_view app);
std::string GetRunDate(std::string_view app);
std::string GetRunPath(std::string_view app);

// A number as the pulse's log line shows it: the shortest decimal text,
// preceded by a space unless it is negative.
std::string PulseText(double pulse);

}  // namespace STATUS
