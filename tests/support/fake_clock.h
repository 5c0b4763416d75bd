// A clock for tests that moves only when told to or when the code sleeps, so
// no test waits for real seconds. It is an Env wrapper (platform/env.h) put
// in place of the one in use; ScratchTest puts the real host back after
// each test.
#pragma once

#include "platform/clock.h"
#include "platform/env.h"

namespace test {

class FakeClockEnv : public platform::EnvWrapper {
 public:
  FakeClockEnv(platform::Env& target, const platform::LocalTime& start);

  platform::LocalTime Now() override;
  void Sleep(double seconds) override { Advance(seconds); }
  void Advance(double seconds) {
    seconds_ += seconds;
    movedNs_ += static_cast<int64_t>(seconds * 1e9);
  }
  // The clock that stamps file times, moved on as far as the fake clock
  // was: the files a test wrote grow older by the seconds it advances, as
  // the caches see them.
  int64_t StampClockNs() override { return EnvWrapper::StampClockNs() + movedNs_; }
  // Moves only the clock that stamps file times, leaving the local time.
  void AgeFiles(double seconds) { movedNs_ += static_cast<int64_t>(seconds * 1e9); }

 private:
  double seconds_;  // local time as seconds since 1970, fractions kept
  int64_t movedNs_ = 0;
};

// Puts a fake clock set to start in front of the Env in use.
void UseFakeClock(const platform::LocalTime& start);
void AdvanceFakeClock(double seconds);
// Makes every file the test writes look that many seconds old to the
// caches, with the fake local time (and so every log line) unchanged: what
// the caches trust then depends on no timing of the machine.
void AgeFilesUnderFakeClock(double seconds = 5);
// Puts a fake clock in front that reads the present time moved on by
// seconds. The caches trust a file only once it is older than its file
// system's step of times (platform/file_system.h); to them, every file the
// test writes is that much older. For tests of what the caches keep, not
// of when they trust it.
void UseClockAhead(double seconds = 5);
// Takes the fake clock away again, with every Env put in front of it.
void UseRealClock();

}  // namespace test
