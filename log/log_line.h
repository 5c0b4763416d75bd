// The one line format of the three logs: date, a space, time, the fraction of
// the second, "| " and the message. Date, time and fraction come from one
// reading of the clock, so the fraction always belongs to the second shown.
#pragma once

#include <string>
#include <string_view>

namespace Log {

// The fraction of the second in a clock reading (seconds since midnight in
// single precision): empty for a whole second, otherwise a point and up to
// seven significant digits, like ".328125" or ".00005", never an exponent
// and never rounded up to a whole second.
std::string TimeFraction(float secondsSinceMidnight);
// "mm-dd-yyyy hh:mm:ss" and the fraction, from one reading of the clock now.
std::string TimeStamp();
// A complete log line without its line end, stamped now.
std::string LogLine(std::string_view message);

}  // namespace Log
