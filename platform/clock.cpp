#include "platform/clock.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <thread>

namespace platform {
namespace {
bool fake = false;
double fake_seconds = 0;  // local time as seconds since 1970, fractions kept

double LocalSecondsOf(const LocalTime& t) {
  struct tm parts = {};
  parts.tm_year = t.year - 1900;
  parts.tm_mon = t.month - 1;
  parts.tm_mday = t.day;
  parts.tm_hour = t.hour;
  parts.tm_min = t.minute;
  parts.tm_sec = t.second;
  return static_cast<double>(timegm(&parts)) + t.fraction;
}

LocalTime FromLocalSeconds(double seconds) {
  double whole = std::floor(seconds);
  time_t t = static_cast<time_t>(whole);
  struct tm parts;
  gmtime_r(&t, &parts);
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,  parts.tm_hour,
          parts.tm_min,         parts.tm_sec,     seconds - whole};
}
}  // namespace

LocalTime Now() {
  if (fake) return FromLocalSeconds(fake_seconds);
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  struct tm parts;
  localtime_r(&now.tv_sec, &parts);
  return {parts.tm_year + 1900,
          parts.tm_mon + 1,
          parts.tm_mday,
          parts.tm_hour,
          parts.tm_min,
          parts.tm_sec,
          static_cast<double>(now.tv_nsec) / 1e9};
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
  return reading < next ? reading : std::nextafter(next, 0.0f);
}

float SecondsSinceMidnight() {
  return SecondsSinceMidnight(Now());
}

void SleepSeconds(double seconds) {
  if (fake) {
    fake_seconds += seconds;
    return;
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

void UseFakeClock(const LocalTime& start) {
  fake = true;
  fake_seconds = LocalSecondsOf(start);
}

void AdvanceFakeClock(double seconds) {
  fake_seconds += seconds;
}

void UseRealClock() {
  fake = false;
}

}  // namespace platform
