// What every benchmark of the run shares: the sizes, the registration with
// the run's repetitions, timing of one operation at a time (so preparation
// such as emptying the caches or undoing an append stays outside the
// figure), timing the store and its floor in turn, and switching the
// databank log on for the "log on" column.
#pragma once

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "bench/table.h"
#include "bench/world.h"

namespace bench {

inline constexpr std::array<uint64_t, 4> kSizes = {kKiB, 64 * kKiB, kMiB, 16 * kMiB};
inline constexpr int kRepetitions = 3;

using Body = std::function<void(benchmark::State&)>;

// Registers a benchmark timed by the library: for operations that need no
// preparation between iterations.
benchmark::internal::Benchmark* Add(const std::string& name, Body body);
// Registers a benchmark whose body times each operation itself (TimeEach).
benchmark::internal::Benchmark* AddTimed(const std::string& name, Body body);
// The same with a fixed count of iterations per repetition, for operations
// (whole programs) too slow to run for a minimum time.
benchmark::internal::Benchmark* AddCounted(const std::string& name, Body body, int iterations,
                                           int repetitions);

// The median of samples; a stall of a shared machine or of its disk in a
// few iterations moves it little.
double Median(std::vector<double>& samples);

// Runs prepare untimed and op timed, once per iteration; the figure is the
// median time (the counter "median").
template <class Prepare, class Op>
void TimeEach(benchmark::State& state, Prepare prepare, Op op) {
  std::vector<double> samples;
  for (auto _ : state) {
    prepare();
    auto start = std::chrono::steady_clock::now();
    op();
    auto stop = std::chrono::steady_clock::now();
    double seconds = std::chrono::duration<double>(stop - start).count();
    samples.push_back(seconds);
    state.SetIterationTime(seconds);
  }
  state.counters["median"] = Median(samples);
}

// Times the store's operation and its floor in turn within each iteration,
// each in a batch of count operations after its untimed preparation, so that
// both meet the same moments of a shared machine and their ratio holds even
// when the machine's speed does not. Reports the median seconds per
// operation of each as the counters "store" and "floor".
template <class PrepareStore, class Store, class PrepareFloor, class Floor>
void TimePair(benchmark::State& state, PrepareStore prepareStore, Store store,
              PrepareFloor prepareFloor, Floor floor, int count = 1) {
  using Clock = std::chrono::steady_clock;
  std::vector<double> stores, floors;
  for (auto _ : state) {
    prepareStore();
    auto start = Clock::now();
    for (int i = 0; i < count; ++i) store();
    auto middle = Clock::now();
    prepareFloor();
    auto floorStart = Clock::now();
    for (int i = 0; i < count; ++i) floor();
    auto stop = Clock::now();
    double s = std::chrono::duration<double>(middle - start).count();
    double f = std::chrono::duration<double>(stop - floorStart).count();
    stores.push_back(s / count);
    floors.push_back(f / count);
    state.SetIterationTime(s + f);
  }
  state.counters["store"] = Median(stores);
  state.counters["floor"] = Median(floors);
}

// The figures of a pair benchmark.
inline Figure StoreOf(const std::string& pair) {
  return {pair, 1, "store"};
}
inline Figure FloorOf(const std::string& pair) {
  return {pair, 1, "floor"};
}

// A pair's name, with ".log" for the one with the databank log on.
inline std::string PairName(const std::string& pair, bool logged) {
  return logged ? pair + ".log" : pair;
}

// A row's store and floor from the pair, and its log-on figures from the
// pair's logged twin.
inline void SetPairs(Row& row, const std::string& pair) {
  row.floor = FloorOf(pair);
  row.store = StoreOf(pair);
  row.floorLogged = FloorOf(PairName(pair, true));
  row.storeLogged = StoreOf(PairName(pair, true));
}

inline void Nothing() {}

// Switches the databank log on (from an empty log) or off for its lifetime.
class DatabankLog {
 public:
  explicit DatabankLog(bool on);
  ~DatabankLog();
  DatabankLog(const DatabankLog&) = delete;
  DatabankLog& operator=(const DatabankLog&) = delete;
};

}  // namespace bench
