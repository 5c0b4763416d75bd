// Reading: Query answered from the caches and by a file scan at each size,
// and CountSeries of a long series, first and repeated, beside their floors
// (one stat; reading the file's bytes) and the two INI libraries.
#include "bench/areas.h"

#include <stdexcept>
#include <vector>

#include "bench/floors.h"
#include "bench/harness.h"
#include "bench/peers.h"
#include "bench/table.h"
#include "databank/caches.h"
#include "databank/query.h"

namespace bench {
namespace {

constexpr int kMembers = 1000;
constexpr const char* kSeries = "series.txt";
constexpr const char* kPrefix = "Member";
constexpr const char* kAnswer = "the answer";

std::string QueryFile(uint64_t size) {
  return "q" + SizeName(size) + ".txt";
}

void Expect(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("wrong result: ") + what);
}

void AddCached() {
  const std::string db = QueryFile(kKiB);
  Add("query.cached.floor", [db](benchmark::State& state) {
    Databank(db, kKiB, kAnswer);
    std::string host = HostPath(db);
    for (auto _ : state) floor::StatOnce(host);
  });
  for (bool logged : {false, true}) {
    Add("query.cached." + StoreName(logged), [db, logged](benchmark::State& state) {
      Databank(db, kKiB, kAnswer);
      DatabankLog log(logged);
      Data::ClearCaches();
      std::string key = kWantedKey;
      Expect(Data::Query(db, key) == kAnswer, "cached query");
      for (auto _ : state) benchmark::DoNotOptimize(Data::Query(db, key));
    });
  }
  Row& row = AddRow("Query, cached answer");
  row.floor = {"query.cached.floor"};
  row.store = {"query.cached.store"};
  row.storeLogged = {"query.cached.store_log"};
  row.maxOverFloor = 1.5;
}

void AddScan(uint64_t size) {
  const std::string db = QueryFile(size), tag = "." + SizeName(size);
  AddTimed("query.scan.floor" + tag, [db, size](benchmark::State& state) {
    Databank(db, size, kAnswer);
    std::string host = HostPath(db);
    std::vector<char> buffer;
    TimeEach(state, Nothing, [&] { benchmark::DoNotOptimize(floor::ReadAll(host, buffer)); });
  });
  for (bool logged : {false, true}) {
    AddTimed("query.scan." + StoreName(logged) + tag, [db, size, logged](benchmark::State& state) {
      Databank(db, size, kAnswer);
      DatabankLog log(logged);
      std::string key = kWantedKey, value;
      TimeEach(state, Data::ClearCaches, [&] { value = Data::Query(db, key); });
      Expect(value == kAnswer, "scan");
    });
  }
  AddTimed("query.scan.simpleini" + tag, [db, size](benchmark::State& state) {
    Databank(db, size, kAnswer);
    std::string host = HostPath(db), value;
    TimeEach(state, Nothing, [&] { value = peer::SimpleIniGet(host, kWantedKey); });
    Expect(value == kAnswer, "SimpleIni");
  });
  AddTimed("query.scan.inih" + tag, [db, size](benchmark::State& state) {
    Databank(db, size, kAnswer);
    std::string host = HostPath(db), value;
    TimeEach(state, Nothing, [&] { value = peer::InihGet(host, kWantedKey); });
    Expect(value == kAnswer, "inih");
  });
  Row row("Query, file scan, " + SizeName(size));
  row.floor = {"query.scan.floor" + tag};
  row.store = {"query.scan.store" + tag};
  row.storeLogged = {"query.scan.store_log" + tag};
  row.simpleIni = {"query.scan.simpleini" + tag};
  row.inih = {"query.scan.inih" + tag};
  row.maxOverFloor = 2;
  if (size == 16 * kMiB) {
    row.minSimpleIniOver = 50;
    row.minInihOver = 10;
  }
  Rows().push_back(std::move(row));
}

// The scan costs what lies before the key: from 1 MiB to 16 MiB it grows as
// reading the bytes does, and a key on the first line of 16 MiB is found as
// fast as the last key of 1 KiB.
void AddLinearity() {
  const std::string db = QueryFile(16 * kMiB);
  AddTimed("query.first.store.16MiB", [db](benchmark::State& state) {
    Databank(db, 16 * kMiB, kAnswer);
    std::string key = "Setting0000001", value;
    TimeEach(state, Data::ClearCaches, [&] { value = Data::Query(db, key); });
    Expect(value == "Value of setting 0000001", "first key");
  });
  Row& growth = AddRow("Query scan, growth from 1 MiB to 16 MiB", Unit::kFactor);
  growth.floor = {"query.scan.floor.16MiB"};
  growth.floor.per = "query.scan.floor.1MiB";
  growth.store = {"query.scan.store.16MiB"};
  growth.store.per = "query.scan.store.1MiB";
  growth.maxOverFloor = 1.5;
  Row& first = AddRow("Query scan, key first of 16 MiB (floor: key last of 1 KiB)");
  first.floor = {"query.scan.store.1KiB"};
  first.store = {"query.first.store.16MiB"};
  first.maxOverFloor = 1.5;
}

void AddCountSeries() {
  AddTimed("count.first.floor", [](benchmark::State& state) {
    Series(kSeries, kPrefix, kMembers);
    std::string host = HostPath(kSeries);
    std::vector<char> buffer;
    TimeEach(state, Nothing, [&] {
      for (int n = 0; n <= kMembers; ++n) benchmark::DoNotOptimize(floor::ReadAll(host, buffer));
    });
  });
  Add("count.again.floor", [](benchmark::State& state) {
    Series(kSeries, kPrefix, kMembers);
    std::string host = HostPath(kSeries);
    for (auto _ : state) floor::StatOnce(host);
  });
  for (bool logged : {false, true}) {
    AddTimed("count.first." + StoreName(logged), [logged](benchmark::State& state) {
      Series(kSeries, kPrefix, kMembers);
      DatabankLog log(logged);
      int32_t count = 0;
      TimeEach(state, Data::ClearCaches, [&] { count = Data::CountSeries(kSeries, kPrefix); });
      Expect(count == kMembers + 1, "count");
    });
    Add("count.again." + StoreName(logged), [logged](benchmark::State& state) {
      Series(kSeries, kPrefix, kMembers);
      DatabankLog log(logged);
      Data::ClearCaches();
      Expect(Data::CountSeries(kSeries, kPrefix) == kMembers + 1, "count");
      for (auto _ : state) benchmark::DoNotOptimize(Data::CountSeries(kSeries, kPrefix));
    });
  }
  AddTimed("count.first.simpleini", [](benchmark::State& state) {
    Series(kSeries, kPrefix, kMembers);
    std::string host = HostPath(kSeries);
    int count = 0;
    TimeEach(state, Nothing, [&] { count = peer::SimpleIniCount(host, kPrefix); });
    Expect(count == kMembers + 1, "SimpleIni count");
  });
  AddTimed("count.first.inih", [](benchmark::State& state) {
    Series(kSeries, kPrefix, kMembers);
    std::string host = HostPath(kSeries);
    int count = 0;
    TimeEach(state, Nothing, [&] { count = peer::InihCount(host, kPrefix); });
    Expect(count == kMembers + 1, "inih count");
  });
  Row& first = AddRow("CountSeries, 1000 members, first");
  first.floor = {"count.first.floor"};
  first.store = {"count.first.store"};
  first.storeLogged = {"count.first.store_log"};
  first.simpleIni = {"count.first.simpleini"};
  first.inih = {"count.first.inih"};
  Row& again = AddRow("CountSeries, 1000 members, repeated");
  again.floor = {"count.again.floor"};
  again.store = {"count.again.store"};
  again.storeLogged = {"count.again.store_log"};
}

}  // namespace

void AddQueryBenchmarks() {
  AddCached();
  for (uint64_t size : kSizes) AddScan(size);
  AddLinearity();
  AddCountSeries();
  Notes().push_back(
      "Floors: Query cached = one stat() of the file; Query file scan = open, read all bytes "
      "into memory, close; CountSeries first = that read 1001 times (the series asks one Query "
      "per member and one more); CountSeries repeated = one stat().");
}

}  // namespace bench
