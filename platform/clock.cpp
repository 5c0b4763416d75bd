/*
 * Derives from the Env's local time the date and time texts, a single-precision
 * seconds-since-midnight reading, sleeps, and elapsed seconds that wrap across midnight;
 * SecondMark holds a rounded whole second to measure from.
 */
#include "platform/clock.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/env.h"
#include "platform/lease.h"

namespace platform {

LocalTime Now() {
  return CurrentEnv().Now();
}

std::string DateText(const LocalTime& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", t.month, t.day, t.year);
  return text;
}

std::string TimeText(const LocalTime& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.hour, t.minute, t.second);
  return text;
}

float SecondsSinceMidnight(const LocalTime& t) {
  const int whole = t.hour * 3600 + t.minute * 60 + t.second;
  const auto next = static_cast<float>(whole + 1);
  const auto reading = static_cast<float>(whole + t.fraction);
  // Near 86400 a float step is 1/128, so 23:59:59 with fraction 0.9999999 rounds to 86400.0 and
  // 86399.9921875 is returned instead.
  return reading < next ? reading : std::nextafter(next, 0.0f);
}

float SecondsSinceMidnight() {
  return SecondsSinceMidnight(Now());
}

void SleepSeconds(double seconds) {
  KeepLeasesFresh();
  CurrentEnv().Sleep(seconds);
}

double SecondsBetween(float start, float now) {
  double elapsed = static_cast<double>(now) - start;
  // Start 86390 and now 5 give -86385; adding 86400 yields 15 seconds.
  if (elapsed < -43200) elapsed += 86400;
  return elapsed;
}

double SecondsSince(float start) {
  return SecondsBetween(start, SecondsSinceMidnight());
}

float SecondMark::SinceMark(float now) const {
  return marked_ ? std::fabs(now - at_) : std::numeric_limits<float>::infinity();
}

void SecondMark::Mark(float now) {
  marked_ = true;
  at_ = std::nearbyint(now);
}

}  // namespace platform
