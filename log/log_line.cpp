#include "log/log_line.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/clock.h"

namespace Log {

std::string TimeFraction(float reading) {
  float whole = std::floor(reading);
  if (reading == whole) return "";
  float fraction = reading - whole;
  // Seven significant digits, then written out in full: "%G" would switch to
  // an exponent below 1e-4, in the first moments of every second. to_chars
  // rounds as "%.6e" does, at a fraction of its cost.
  char text[32];
  auto [end, error] = std::to_chars(text, text + sizeof text - 1, static_cast<double>(fraction),
                                    std::chars_format::scientific, 6);
  (void)error;
  *end = '\0';
  const int exponent = std::atoi(std::strchr(text, 'e') + 1);
  if (exponent >= 0) return ".9999999";  // seven nines rounded up to a whole second
  std::string digits(1, text[0]);
  digits.append(text + 2, 6);
  while (digits.back() == '0') digits.pop_back();
  return "." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
}

std::string TimeStamp() {
  platform::LocalTime now = platform::Now();
  std::string stamp;
  // Room for the line's message and its end too, which LogLine and the
  // writers append to this text.
  stamp.reserve(96);
  stamp += platform::DateText(now);
  stamp += ' ';
  stamp += platform::TimeText(now);
  stamp += TimeFraction(platform::SecondsSinceMidnight(now));
  return stamp;
}

std::string LogLine(std::string_view message) {
  std::string line = TimeStamp();
  line.reserve(line.size() + 2 + message.size() + 2);
  line += "| ";
  line += message;
  return line;
}

}  // namespace Log
