// talvdb --batch: a stream of 100,000 mixed queries and sets on a 64 KiB
// databank answered by one process, per command, beside the same commands
// run one process each, as a script that does not use --batch runs them.
// Three commands in four are queries of keys drawn over the whole file;
// the fourth sets one of them to a value of the same length, so every set
// is a real write in place.
#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>
#include <vector>

#include "bench/areas.h"
#include "bench/child.h"
#include "bench/harness.h"
#include "bench/table.h"
#include "databank/caches.h"
#include "databank/query.h"

namespace bench {
namespace {

constexpr int kCommands = 100000;
// Commands run one process each: enough for a steady figure per command.
constexpr int kSingleCommands = 200;
// The filler lines of a 64 KiB databank number about 1,600; the keys are
// drawn from these.
constexpr unsigned kKeys = 1500;

struct Command {
  bool set = false;
  std::string key, value;
};

std::string Key(unsigned n) {
  char key[32];
  std::snprintf(key, sizeof key, "Setting%07u", n);
  return key;
}

std::vector<Command> Stream() {
  std::mt19937 random(18);
  std::uniform_int_distribution<unsigned> key(1, kKeys);
  std::vector<Command> commands(kCommands);
  for (size_t i = 0; i < commands.size(); ++i) {
    Command& c = commands[i];
    const unsigned n = key(random);
    c.key = Key(n);
    c.set = i % 4 == 3;
    if (c.set) {
      char value[40];
      std::snprintf(value, sizeof value, "%s of setting %07u", i % 8 == 3 ? "Newer" : "Value", n);
      c.value = value;
    }
  }
  return commands;
}

// The commands as the JSON lines talvdb --batch reads.
std::string BatchInput(const std::vector<Command>& commands, const std::string& db) {
  std::string lines;
  for (const Command& c : commands) {
    lines += c.set ? "[\"set\",\"" + db + "\",\"" + c.key + "\",\"" + c.value + "\"]\n"
                   : "[\"query\",\"" + db + "\",\"" + c.key + "\"]\n";
  }
  return lines;
}

void AddBatch() {
  AddCounted(
      "batch",
      [](benchmark::State& state) {
        const std::string batchDb = "batch64KiB.txt", singleDb = "single64KiB.txt";
        Databank(batchDb, 64 * kKiB, "the answer");
        Databank(singleDb, 64 * kKiB, "the answer");
        const std::vector<Command> commands = Stream();
        const std::string input = HostPath("batch.jsonl");
        std::ofstream(input, std::ios::binary) << BatchInput(commands, batchDb);
        std::vector<double> stores, floors;
        for (auto _ : state) {
          const double batch = RunChild({TALVDB_PATH, "--batch"}, input).seconds;
          double single = 0;
          for (int i = 0; i < kSingleCommands; ++i) {
            const Command& c = commands[static_cast<size_t>(i)];
            single += c.set ? RunChild({TALVDB_PATH, "set", singleDb, c.key, c.value}).seconds
                            : RunChild({TALVDB_PATH, "query", singleDb, c.key}).seconds;
          }
          stores.push_back(batch / kCommands);
          floors.push_back(single / kSingleCommands);
          state.SetIterationTime(batch + single);
        }
        // The last value the stream set for its last key set is the file's.
        const Command* last = nullptr;
        for (const Command& c : commands)
          if (c.set) last = &c;
        Data::ClearCaches();
        if (Data::Query(batchDb, last->key) != last->value)
          throw std::runtime_error("wrong result: the batch's last set");
        state.counters["store"] = Median(stores);
        state.counters["floor"] = Median(floors);
      },
      1, kRepetitions);
  Row& row = AddRow("talvdb --batch, per command of 100,000 on 64 KiB (floor: a process each)");
  row.floor = FloorOf("batch");
  row.store = StoreOf("batch");
  row.maxOverFloor = 1.0 / 20;
}

}  // namespace

void AddBatchBenchmarks() {
  AddBatch();
  Notes().push_back(
      "talvdb --batch: 100,000 JSON lines, three queries to one set (of a value the length of "
      "the old, written in place), keys drawn over a 64 KiB databank, answered by one "
      "process with its logs off; beside it, the first 200 of those commands run as one "
      "talvdb process each. The target asks the batch to be at least 20 times faster per "
      "command.");
}

}  // namespace bench
