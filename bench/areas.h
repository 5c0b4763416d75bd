// The areas of the run. Each makes its files in the scratch world, registers
// its benchmarks and adds its rows and notes to the table, in table order.
#pragma once

namespace bench {

void AddQueryBenchmarks();
void AddSetBenchmarks();
void AddProcessBenchmarks();
void AddBatchBenchmarks();
void AddWizardScriptBenchmarks();
void AddDrainBenchmarks();

}  // namespace bench
