#include "platform/clock.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/env.h"
#include "platform/lease.h"

namespace platform {

LocalTime Now() {
  return CurrentEnv().Now();
}

namespace {

// A number written with at least `width` digits, zeros before it, as
// "%0*d" writes it; written by hand as every log line carries six of them.
void AppendPadded(std::string& text, int value, int width) {
  char digits[16];
  auto [end, error] = std::to_chars(digits, digits + sizeof digits, value < 0 ? -value : value);
  (void)error;
  const int length = static_cast<int>(end - digits) + (value < 0 ? 1 : 0);
  if (value < 0) text += '-';
  if (length < width) text.append(static_cast<size_t>(width - length), '0');
  text.append(digits, end);
}

std::string Joined(int first, int second, int third, int thirdWidth, char separator) {
  std::string text;
  text.reserve(10);
  AppendPadded(text, first, 2);
  text += separator;
  AppendPadded(text, second, 2);
  text += separator;
  AppendPadded(text, third, thirdWidth);
  return text;
}

}  // namespace

std::string DateText(const LocalTime& t) {
  return Joined(t.month, t.day, t.year, 4, '-');
}

std::string TimeText(const LocalTime& t) {
  return Joined(t.hour, t.minute, t.second, 2, ':');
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
  KeepLeasesFresh();
  CurrentEnv().Sleep(seconds);
}

double SecondsBetween(float start, float now) {
  double elapsed = static_cast<double>(now) - start;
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
