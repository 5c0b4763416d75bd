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
  void Sleep(double seconds) override { seconds_ += seconds; }
  void Advance(double seconds) { seconds_ += seconds; }

 private:
  double seconds_;  // local time as seconds since 1970, fractions kept
};

// Puts a fake clock set to start in front of the Env in use.
void UseFakeClock(const platform::LocalTime& start);
void AdvanceFakeClock(double seconds);
// Takes the fake clock away again, with every Env put in front of it.
void UseRealClock();

}  // namespace test
