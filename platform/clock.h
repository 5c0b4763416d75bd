// The clock of the system: the local date and time of day as texts, and the
// seconds since midnight in single precision, as the log lines and the waits
// use them. The clock is read from the Env in use (platform/env.h), so a test
// can put a fake clock in its place that moves only when told to or when the
// code sleeps, and no test waits for real seconds.
#pragma once

#include <string>

namespace platform {

struct LocalTime {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  double fraction = 0;  // of the current second, 0 <= fraction < 1
};

LocalTime Now();
// "mm-dd-yyyy"
std::string DateText(const LocalTime& t);
// "hh:mm:ss", 24-hour clock
std::string TimeText(const LocalTime& t);
// Seconds since local midnight, as single precision holds them.
float SecondsSinceMidnight();
// The same for one reading of the clock. Near the end of a second single
// precision may round up to the next whole second; the reading is then held
// at the largest value within its own second, so that its whole part is
// always the second that t shows.
float SecondsSinceMidnight(const LocalTime& t);
// Sleeps; a fake clock moves forward instead.
void SleepSeconds(double seconds);

// Seconds on the time-of-day clock from start to now, or to the present
// reading, measured across midnight.
double SecondsBetween(float start, float now);
double SecondsSince(float start);

// A mark at a whole second on the time-of-day clock, from which the waits of
// this system do something about once a second.
class SecondMark {
 public:
  // Seconds between the mark and now; more than any wait before the first
  // mark.
  float SinceMark(float now) const;
  // Marks the whole second nearest to now.
  void Mark(float now);

 private:
  bool marked_ = false;
  float at_ = 0;
};

}  // namespace platform
