// The one line format of the three logs: date, a space, time, the fraction of
// the second, "| " and the message. The fraction is taken from its own
// reading of the clock before the date and time, as the family's programs do.
#pragma once

#include <string>
#include <string_view>

namespace Log {

// The fraction of the second in a clock reading (seconds since midnight in
// single precision): empty for a whole second, otherwise like ".328125".
std::string TimeFraction(float secondsSinceMidnight);
// The fraction of the present clock reading.
std::string TimeFraction();
// A complete log line without its line end, stamped now.
std::string LogLine(std::string_view message);

}  // namespace Log
