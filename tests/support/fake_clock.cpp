/*
 * Keeps at most one fake clock per process behind a static pointer and installs it as the current
 * Env in front of whatever Env was in use. The free functions move that clock, age file stamps
 * through it, or put the wrapped Env back.
 */
#include "tests/support/fake_clock.h"

#include <cmath>
#include <ctime>
#include <memory>

namespace test {
namespace {

// The fields are read as UTC through timegm, so gmtime_r in Now gives them back unchanged, with
// the fraction carried apart.
double SecondsOf(const platform::LocalTime& t) {
  struct tm parts = {};
  parts.tm_year = t.year - 1900;
  parts.tm_mon = t.month - 1;
  parts.tm_mday = t.day;
  parts.tm_hour = t.hour;
  parts.tm_min = t.minute;
  parts.tm_sec = t.second;
  return static_cast<double>(timegm(&parts)) + t.fraction;
}

std::unique_ptr<FakeClockEnv>& Installed() {
  static std::unique_ptr<FakeClockEnv> clock;
  return clock;
}

}  // namespace

FakeClockEnv::FakeClockEnv(platform::Env& target, const platform::LocalTime& start)
    : EnvWrapper(target), seconds_(SecondsOf(start)) {}

platform::LocalTime FakeClockEnv::Now() {
  double whole = std::floor(seconds_);
  time_t t = static_cast<time_t>(whole);
  struct tm parts;
  gmtime_r(&t, &parts);
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,   parts.tm_hour,
          parts.tm_min,         parts.tm_sec,     seconds_ - whole};
}

void UseFakeClock(const platform::LocalTime& start) {
  // Removing any installed clock first makes the new one wrap the Env beneath it, never a fake
  // clock stacked on another fake.
  UseRealClock();
  Installed() = std::make_unique<FakeClockEnv>(platform::CurrentEnv(), start);
  platform::UseEnv(Installed().get());
}

void AdvanceFakeClock(double seconds) {
  if (Installed()) Installed()->Advance(seconds);
}

void AgeFilesUnderFakeClock(double seconds) {
  if (Installed()) Installed()->AgeFiles(seconds);
}

void UseClockAhead(double seconds) {
  // Restoring the real Env first makes Now read the host's time, not an earlier fake clock's.
  UseRealClock();
  UseFakeClock(platform::CurrentEnv().Now());
  AdvanceFakeClock(seconds);
}

void UseRealClock() {
  if (Installed()) platform::UseEnv(&Installed()->target());
  Installed().reset();
}

}  // namespace test
