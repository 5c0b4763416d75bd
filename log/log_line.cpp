#include "log/log_line.h"

#include <cmath>
#include <cstdio>

#include "platform/clock.h"

namespace Log {

std::string TimeFraction(float reading) {
  float whole = std::floor(reading);
  if (reading == whole) return "";
  float fraction = reading - whole;
  char text[32];
  std::snprintf(text, sizeof text, "%.7G", static_cast<double>(fraction));
  std::string out = text;
  if (out.size() > 1 && out[0] == '0' && out[1] == '.') out.erase(0, 1);
  return out;
}

std::string TimeFraction() {
  return TimeFraction(platform::SecondsSinceMidnight());
}

std::string LogLine(std::string_view message) {
  std::string fraction = TimeFraction();
  platform::LocalTime now = platform::Now();
  std::string line = platform::DateText(now);
  line += ' ';
  line += platform::TimeText(now);
  line += fraction;
  line += "| ";
  line += message;
  return line;
}

}  // namespace Log
