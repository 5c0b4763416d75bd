// pickstep_bench: measures the databank store against its floors and its
// peers in one run and prints one table. Everything runs in a scratch
// folder made for the run. With --peer it instead runs one INI library on
// one file and exits, as a child whose peak memory the run measures.
#include <benchmark/benchmark.h>

#include <cstring>
#include <iostream>

#include "bench/areas.h"
#include "bench/harness.h"
#include "bench/peers.h"
#include "bench/table.h"
#include "bench/world.h"

namespace {

// --peer LIBRARY FILE KEY
int RunPeer(int argc, char** argv) {
  if (argc != 5) return 2;
  std::string library = argv[2], file = argv[3], key = argv[4];
  std::string value =
      library == "inih" ? bench::peer::InihGet(file, key) : bench::peer::SimpleIniGet(file, key);
  std::cout << value << "\n";
  return 0;
}

// Reports to the collector, and shows on standard error how far the run is.
class Progress : public bench::Collector {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    Collector::ReportRuns(runs);
    if (!runs.empty()) std::cerr << "\r\033[K" << runs.front().benchmark_name() << std::flush;
  }
  void Finalize() override { std::cerr << "\r\033[K" << std::flush; }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--peer") == 0) return RunPeer(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  bench::OpenWorld();
  int status = 0;
  try {
    bench::AddQueryBenchmarks();
    bench::AddSetBenchmarks();
    bench::AddProcessBenchmarks();
    bench::AddBatchBenchmarks();
    bench::AddWizardScriptBenchmarks();
    bench::AddDrainBenchmarks();
    Progress progress;
    benchmark::RunSpecifiedBenchmarks(&progress);
    bench::PrintTable(progress, std::cout, bench::kRepetitions);
  } catch (const std::exception& e) {
    std::cerr << "pickstep_bench: " << e.what() << "\n";
    status = 1;
  }
  bench::CloseWorld();
  return status;
}
