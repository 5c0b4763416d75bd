/*
 * Registers benchmarks with Google Benchmark so that an exception from a body skips only that
 * benchmark, with its message. It sets the run's defaults: kRepetitions repetitions, a minimum
 * time for library-timed benchmarks, and a fixed iteration count for counted ones. It also
 * provides the median and a scoped switch of the databank log.
 */
#include "bench/harness.h"

#include <algorithm>
#include <exception>

#include "databank/state.h"

namespace bench {

namespace {

benchmark::internal::Benchmark* Register(const std::string& name, Body body) {
  // A failure of the store or a wrong answer marks the row failed instead
  // of ending the run.
  auto guarded = [body = std::move(body)](benchmark::State& state) {
    try {
      body(state);
    } catch (const std::exception& e) {
      // The row is reported failed with the exception's text, and the run goes on to the next
      // benchmark.
      state.SkipWithError(e.what());
    }
  };
  return benchmark::RegisterBenchmark(name.c_str(), std::move(guarded));
}

}  // namespace

benchmark::internal::Benchmark* Add(const std::string& name, Body body) {
  // Each repetition runs for at least 0.2 seconds.
  return Register(name, std::move(body))->Repetitions(kRepetitions)->MinTime(0.2);
}

benchmark::internal::Benchmark* AddTimed(const std::string& name, Body body) {
  // Manual time means the figure is only what the body passes to SetIterationTime.
  return Add(name, std::move(body))->UseManualTime();
}

benchmark::internal::Benchmark* AddCounted(const std::string& name, Body body, int iterations,
                                           int repetitions) {
  return Register(name, std::move(body))
      ->UseManualTime()
      ->Iterations(iterations)
      ->Repetitions(repetitions);
}

double Median(std::vector<double>& samples) {
  if (samples.empty()) return 0;
  // nth_element reorders samples in place. For an even count the upper middle is taken, not an
  // average: {1,2,3,4} gives 3.
  auto middle = samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2);
  std::nth_element(samples.begin(), middle, samples.end());
  return *middle;
}

DatabankLog::DatabankLog(bool on) {
  ForgetDatabankLog();
  Data::state().DatabankLogOn = on;
}

DatabankLog::~DatabankLog() {
  // The flag is cleared before ForgetDatabankLog runs, so the log is switched off when it is
  // forgotten.
  Data::state().DatabankLogOn = false;
  ForgetDatabankLog();
}

}  // namespace bench
