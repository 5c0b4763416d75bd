// Draining an interface file: every entry of a queue read and removed, one
// by one (ReadEntry and DeleteTopEntry, each deletion a durable rewrite of
// the rest of the file) and in sixteen batches (TakeEntries), each beside
// the floor of one durable rewrite of the whole queue. The batched drain's
// cost per entry should not grow with the queue.
#include <string>

#include "bench/areas.h"
#include "bench/floors.h"
#include "bench/harness.h"
#include "bench/table.h"
#include "interface/entries.h"

namespace bench {
namespace {

constexpr int kShortQueue = 1000;
constexpr int kLongQueue = 16000;
constexpr size_t kBatches = 16;

std::string QueueName(int entries) {
  return "queue" + std::to_string(entries) + ".ifc";
}

// Entries as WriteEntry writes them, each with a source line and a body.
std::string QueueBytes(int entries) {
  std::string bytes;
  for (int i = 1; i <= entries; ++i) {
    bytes += "--- Entry by BXQ Default on 12-13-2026 10:00:00.5\r\n";
    bytes += "SET SOURCE = 10.1.2.3\r\nOrder " + std::to_string(i) + " of the queue\r\n";
  }
  return bytes;
}

void WriteQueue(const std::string& host, const std::string& bytes) {
  floor::ReplaceWith(host, bytes, false);
}

void DrainOneByOne(const std::string& queue, int entries) {
  for (int i = 0; i < entries; ++i) {
    std::string name = queue;
    benchmark::DoNotOptimize(File::ReadEntry(name));
    File::DeleteTopEntry(name);
  }
}

void DrainInBatches(const std::string& queue, int entries) {
  const size_t batch = (static_cast<size_t>(entries) + kBatches - 1) / kBatches;
  for (;;) {
    std::string name = queue;
    if (File::TakeEntries(name, batch).empty()) return;
  }
}

// The drain of a queue of entries beside one durable rewrite of it.
void AddDrain(const std::string& name, int entries, int iterations,
              void (*drain)(const std::string&, int)) {
  AddCounted(
      name,
      [entries, drain](benchmark::State& state) {
        const std::string queue = QueueName(entries), host = HostPath(queue);
        const std::string floorHost = HostPath("floor" + queue);
        const std::string bytes = QueueBytes(entries);
        TimePair(
            state, [&] { WriteQueue(host, bytes); }, [&] { drain(queue, entries); }, Nothing,
            [&] { floor::ReplaceWith(floorHost, bytes); });
      },
      iterations, kRepetitions);
}

Row& AddDrainRow(const std::string& label, const std::string& name) {
  Row& row = AddRow(label);
  row.floor = FloorOf(name);
  row.store = StoreOf(name);
  return row;
}

}  // namespace

void AddDrainBenchmarks() {
  AddDrain("drain.onebyone.1000", kShortQueue, 1, DrainOneByOne);
  AddDrain("drain.batched.1000", kShortQueue, 5, DrainInBatches);
  AddDrain("drain.batched.16000", kLongQueue, 3, DrainInBatches);
  const std::string floorText = " (floor: one durable rewrite of the queue)";
  AddDrainRow("Interface file of 1,000 entries drained one by one" + floorText,
              "drain.onebyone.1000");
  AddDrainRow("Interface file of 1,000 entries drained in 16 batches" + floorText,
              "drain.batched.1000");
  AddDrainRow("Interface file of 16,000 entries drained in 16 batches" + floorText,
              "drain.batched.16000");
  Row& growth = AddRow("Drain in 16 batches, per entry: 16,000 entries (floor: 1,000)");
  growth.floor = {"drain.batched.1000", 1.0 / kShortQueue, "store"};
  growth.store = {"drain.batched.16000", 1.0 / kLongQueue, "store"};
  growth.maxOverFloor = 2;
  Notes().push_back(
      "The drain rows: a queue of entries as `WriteEntry` writes them (a header, a source line "
      "and a body), read and removed with `ReadEntry` and `DeleteTopEntry` one by one, or with "
      "`TakeEntries` in 16 batches; each drain beside one durable rewrite of the whole queue "
      "file, the least that removing anything from it costs.");
}

}  // namespace bench
