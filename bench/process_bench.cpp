// Whole programs: the peak memory of talvdb query on a 256 MiB databank
// beside the same query on 1 KiB (the program's own footprint) and beside
// the two INI libraries in a process of their own; the wizard's start to
// its first painted page beside a minimal Qt window of the same build; and
// the wizard's page turn, click to painted page, beside a minimal window's
// repaint after a click.
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "bench/areas.h"
#include "bench/child.h"
#include "bench/harness.h"
#include "bench/table.h"

namespace bench {
namespace {

constexpr uint64_t kBig = 256 * kMiB;
constexpr int kMemoryRuns = 2;
constexpr int kWindowRuns = 5;
// Page turns timed in one run of bench_page_turn, and its runs.
constexpr int kPageTurns = 60;
constexpr int kPageTurnRuns = 3;

// The peak memory of one run of argv, taken by bench_peak.
double PeakOf(const std::vector<std::string>& argv) {
  std::string result = HostPath("peak.txt");
  std::vector<std::string> measured = {PEAK_PATH, result};
  measured.insert(measured.end(), argv.begin(), argv.end());
  RunChild(measured);
  std::ifstream in(result);
  double bytes = 0;
  if (!(in >> bytes)) throw std::runtime_error("no peak memory from " + argv[0]);
  return bytes;
}

void AddMemory() {
  auto add = [](const std::string& name, const std::vector<std::string>& argv,
                int runs = kMemoryRuns) {
    AddCounted(
        name,
        [argv](benchmark::State& state) {
          Databank("big256MiB.txt", kBig, "the answer");
          Databank("small1KiB.txt", kKiB, "the answer");
          double peak = 0;
          for (auto _ : state) {
            auto start = std::chrono::steady_clock::now();
            peak = std::max(peak, PeakOf(argv));
            state.SetIterationTime(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
          }
          state.counters["peak"] = peak;
        },
        1, runs);
  };
  add("memory.floor", {TALVDB_PATH, "query", "small1KiB.txt", kWantedKey});
  add("memory.store", {TALVDB_PATH, "query", "big256MiB.txt", kWantedKey});
  add("memory.inih", {SelfPath(), "--peer", "inih", HostPath("big256MiB.txt"), kWantedKey});
  // SimpleIni takes seconds and a gigabyte here; once is enough to see it.
  add("memory.simpleini",
      {SelfPath(), "--peer", "simpleini", HostPath("big256MiB.txt"), kWantedKey}, 1);
  Row& peak = AddRow("talvdb query, 256 MiB, peak memory", Unit::kBytes);
  peak.floor = {"memory.floor", 1, "peak"};
  peak.store = {"memory.store", 1, "peak"};
  peak.simpleIni = {"memory.simpleini", 1, "peak"};
  peak.inih = {"memory.inih", 1, "peak"};
  peak.maxStore = 16.0 * kMiB;
}

#ifdef WIZARD_START_PATH
void AddWizard() {
  namespace fs = std::filesystem;
  fs::copy_file(PICKSTEP_SOURCE_DIR "/app/Default.txt", HostPath("Default.txt"),
                fs::copy_options::overwrite_existing);
  std::ofstream empty(HostPath("Sample.cfg"), std::ios::binary);  // the example's databank
  // The wizard and the minimal window start in turn, as a pair.
  AddCounted(
      "wizard",
      [](benchmark::State& state) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // Warms the libraries and the wizard's world.
        RunChild({WIZARD_START_PATH});
        RunChild({MINIMAL_WINDOW_PATH});
        std::vector<double> stores, floors;
        for (auto _ : state) {
          double s = RunChild({WIZARD_START_PATH}).seconds;
          double f = RunChild({MINIMAL_WINDOW_PATH}).seconds;
          stores.push_back(s);
          floors.push_back(f);
          state.SetIterationTime(s + f);
        }
        state.counters["store"] = Median(stores);
        state.counters["floor"] = Median(floors);
      },
      kWindowRuns, kRepetitions);
  Row& row = AddRow("Wizard start to first painted page");
  row.floor = FloorOf("wizard");
  row.store = StoreOf("wizard");
  row.maxOverFloor = 1.5;
}

// The medians of one run of bench_page_turn: the wizard's turn, the minimal
// window's, the wizard's engine and the wizard's repaint.
std::array<double, 4> PageTurns() {
  std::string result = HostPath("page_turn.txt");
  RunChild({PAGE_TURN_PATH, result, std::to_string(kPageTurns)});
  std::ifstream in(result);
  std::array<double, 4> medians{};
  for (double& median : medians)
    if (!(in >> median)) throw std::runtime_error("no page turn times");
  return medians;
}

void AddPageTurn() {
  AddCounted(
      "page",
      [](benchmark::State& state) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        std::array<std::vector<double>, 4> samples;
        for (auto _ : state) {
          auto start = std::chrono::steady_clock::now();
          std::array<double, 4> medians = PageTurns();
          for (size_t i = 0; i < medians.size(); ++i) samples[i].push_back(medians[i]);
          state.SetIterationTime(
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        state.counters["store"] = Median(samples[0]);
        state.counters["floor"] = Median(samples[1]);
        state.counters["engine"] = Median(samples[2]);
        state.counters["repaint"] = Median(samples[3]);
      },
      kPageTurnRuns, kRepetitions);
  // The whole turn is shown beside a minimal window's repaint; the page's
  // own labels cost several times that, so the target is the engine's work
  // beside the page's own repaint.
  Row& row = AddRow("Wizard page turn, Next to painted page");
  row.floor = FloorOf("page");
  row.store = StoreOf("page");
  Row& parts = AddRow("Wizard page turn: its engine (floor: its repaint)");
  parts.floor = {"page", 1, "repaint"};
  parts.store = {"page", 1, "engine"};
  parts.maxOverFloor = 1.5;
}
#endif

}  // namespace

void AddProcessBenchmarks() {
  AddMemory();
  Notes().push_back(
      "Floors: peak memory = talvdb query of a 1 KiB databank (the program's own footprint); "
      "the peers run in a process of their own (this benchmark program with --peer).");
#ifdef WIZARD_START_PATH
  AddWizard();
  AddPageTurn();
  Notes().push_back(
      "Floors: wizard start = a minimal Qt window of the same build, from spawn to the exit "
      "that follows its first paint (offscreen); the wizard runs the full start-up on the "
      "bundled example script and exits after painting its first page.");
  Notes().push_back(
      "Floors: page turn = a minimal Qt window, from the click on its button to its repaint "
      "with the label's new text (offscreen); the wizard's turn is Next on the bundled "
      "four-step script with the logs on, from the click to the next page painted: the "
      "choice written again, the steps counted, the page's keys read, the page repainted.");
#else
  Notes().push_back("Wizard start and page turn: not measured, this build has no GUI.");
#endif
}

}  // namespace bench
