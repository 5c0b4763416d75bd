// talvdb wizard over long generated scripts: each step has eight keys (its
// text, target file, property, default and two options with their effects)
// and writes its own property into one target databank, which starts empty.
// A page's cost should not depend on how deep in the script it lies, so
// 8,000 steps are set beside 500 steps of the same kind, timed in turn.
#include <fstream>
#include <string>

#include "bench/areas.h"
#include "bench/child.h"
#include "bench/harness.h"
#include "bench/table.h"

namespace bench {
namespace {

constexpr int kShortScript = 500;
constexpr int kLongScript = 8000;
constexpr int kScriptRuns = 2;

std::string ScriptName(int steps) {
  return "wizard" + std::to_string(steps) + ".txt";
}

void WriteScript(int steps) {
  std::ofstream out(HostPath(ScriptName(steps)), std::ios::binary);
  out << "Intro=A generated wizard of " << steps << " steps\r\n";
  for (int i = 1; i <= steps; ++i) {
    const std::string n = std::to_string(i);
    out << "Text" << n << "=Step " << n << " of the generated wizard\r\n"
        << "File" << n << "=Target" << steps << ".cfg\r\n"
        << "Property" << n << "=Setting " << n << "\r\n"
        << "Default" << n << "=A\r\n"
        << "OptionA" << n << "=First choice\r\n"
        << "EffectA" << n << "=one" << n << "\r\n"
        << "OptionB" << n << "=Second choice\r\n"
        << "EffectB" << n << "=two" << n << "\r\n";
  }
}

// One run of the wizard over the script, from an empty target.
double RunScript(int steps) {
  std::ofstream emptied(HostPath("Target" + std::to_string(steps) + ".cfg"), std::ios::binary);
  return RunChild({TALVDB_PATH, "wizard", HostPath(ScriptName(steps))}).seconds;
}

}  // namespace

void AddWizardScriptBenchmarks() {
  AddCounted(
      "wizard.script",
      [](benchmark::State& state) {
        WriteScript(kShortScript);
        WriteScript(kLongScript);
        std::vector<double> stores, floors;
        for (auto _ : state) {
          double f = RunScript(kShortScript);
          double s = RunScript(kLongScript);
          stores.push_back(s);
          floors.push_back(f);
          state.SetIterationTime(s + f);
        }
        state.counters["store"] = Median(stores);
        state.counters["floor"] = Median(floors);
      },
      kScriptRuns, kRepetitions);
  Row& row = AddRow("talvdb wizard, " + Thousands(kLongScript) +
                    " steps (floor: " + Thousands(kShortScript) + " steps)");
  row.floor = FloorOf("wizard.script");
  row.store = StoreOf("wizard.script");
  row.maxOverFloor = 20;
  Notes().push_back(
      "The wizard rows over generated scripts: each step has eight keys and writes its own "
      "property into one target databank, which starts empty; `talvdb wizard` runs the script "
      "to its end with the databank log on, as the program does.");
}

}  // namespace bench
