// Reading: Query answered from the caches and by a file scan at each size,
// and CountSeries of a series of 1,000 and of 10,000 members, first and
// repeated, beside their floors (one stat; reading the file's bytes) and the
// two INI libraries.
#include "bench/areas.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <vector>

#include "bench/floors.h"
#include "bench/harness.h"
#include "bench/peers.h"
#include "bench/table.h"
#include "databank/caches.h"
#include "databank/paths.h"
#include "databank/query.h"
#include "platform/file_lock.h"

namespace bench {
namespace {

constexpr int kMembers = 1000;
constexpr int kManyMembers = 10000;
constexpr const char* kPrefix = "Member";
constexpr const char* kAnswer = "the answer";

std::string QueryFile(uint64_t size) {
  return "q" + SizeName(size) + ".txt";
}

void Expect(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("wrong result: ") + what);
}

// Batches of this many cached answers and stats are timed at a time, so the
// clock's own cost stays out of the figures.
constexpr int kBatch = 64;

// The last line of the file at host, with its line end.
std::string LastLine(const std::string& host) {
  std::ifstream in(host, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t start = text.rfind('\n', text.size() - 2);
  return text.substr(start == std::string::npos ? 0 : start + 1);
}

// A cached answer with the log on, beside one stat of the databank and the
// least its line costs: a stat of the log's name and one appending write of
// a line as long as the store's, to a file opened once.
void AddCachedBesideItsLine() {
  const std::string db = QueryFile(kKiB);
  AddTimed("query.cached.line", [db](benchmark::State& state) {
    Databank(db, kKiB, kAnswer);
    DatabankLog log(true);
    Data::ClearCaches();
    std::string key = kWantedKey, host = HostPath(db);
    Expect(Data::Query(db, key) == kAnswer, "cached query");
    const std::string line = LastLine(HostPath("Database_IO.log"));
    const std::string floorLog = HostPath("floor_line.log");
    const int fd =
        ::open(floorLog.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot open " + floorLog);
    TimePair(
        state, Nothing, [&] { benchmark::DoNotOptimize(Data::Query(db, key)); }, Nothing,
        [&] {
          floor::StatOnce(host);
          floor::CheckedLine(floorLog, fd, line);
        },
        kBatch);
    ::close(fd);
    ::unlink(floorLog.c_str());
  });
  Row& row = AddRow("Query, cached answer, log on (floor: one stat, and a line's stat and write)");
  SetPairs(row, "query.cached.line");
  row.floorLogged = Figure{};
  row.storeLogged = Figure{};
  // The line is a text made for each operation (the clock read, written out,
  // the message), beside a floor that only writes one ready-made.
  row.maxOverFloor = 2;
}

void AddCached() {
  const std::string db = QueryFile(kKiB);
  for (bool logged : {false, true}) {
    AddTimed(PairName("query.cached", logged), [db, logged](benchmark::State& state) {
      Databank(db, kKiB, kAnswer);
      DatabankLog log(logged);
      Data::ClearCaches();
      std::string key = kWantedKey, host = HostPath(db);
      Expect(Data::Query(db, key) == kAnswer, "cached query");
      TimePair(
          state, Nothing, [&] { benchmark::DoNotOptimize(Data::Query(db, key)); }, Nothing,
          [&] { floor::StatOnce(host); }, kBatch);
    });
  }
  Row& row = AddRow("Query, cached answer");
  SetPairs(row, "query.cached");
  row.maxOverFloor = 1.5;
  // The log-on column beside one stat, in a row of its own; its target is
  // the next row's, against what a line must cost.
  Row& logged = AddRow("Query, cached answer, log on (floor: one stat)");
  logged.floor = FloorOf(PairName("query.cached", true));
  logged.store = StoreOf(PairName("query.cached", true));
  AddCachedBesideItsLine();
}

// The caches trust an entry only when its file's time lies further back
// than its file system's step of times and the kernel's tick. A file older
// than that, the usual case, is answered from the cache; one whose time is
// within the window (here: ahead of the clock, so it stays there for the
// whole run) is read again at every query.
void SetModifiedFromNow(const std::string& host, int64_t seconds) {
  struct timespec times[2];
  times[0].tv_nsec = UTIME_OMIT;
  clock_gettime(CLOCK_REALTIME, &times[1]);
  times[1].tv_sec += seconds;
  if (utimensat(AT_FDCWD, host.c_str(), times, 0) != 0)
    throw std::runtime_error("cannot set the time of " + host);
}

void AddRacyWindow() {
  const std::string old = "qold.txt", fresh = "qfresh.txt";
  AddTimed("query.cached.old", [old](benchmark::State& state) {
    Databank(old, kKiB, kAnswer);
    std::string key = kWantedKey, host = HostPath(old);
    SetModifiedFromNow(host, -3600);
    Data::ClearCaches();
    Expect(Data::Query(old, key) == kAnswer, "cached query");
    TimePair(
        state, Nothing, [&] { benchmark::DoNotOptimize(Data::Query(old, key)); }, Nothing,
        [&] { floor::StatOnce(host); }, kBatch);
  });
  AddTimed("query.cached.fresh", [fresh](benchmark::State& state) {
    Databank(fresh, kKiB, kAnswer);
    std::string key = kWantedKey, value, host = HostPath(fresh);
    SetModifiedFromNow(host, 3600);
    Data::ClearCaches();
    std::vector<char> buffer;
    Expect(Data::Query(fresh, key) == kAnswer, "racy query");
    TimePair(
        state, Nothing, [&] { value = Data::Query(fresh, key); }, Nothing,
        [&] {
          floor::StatOnce(host);
          benchmark::DoNotOptimize(floor::ReadAll(host, buffer));
        });
    Expect(value == kAnswer, "racy query");
  });
  Row& settled = AddRow("Query, cached answer, file older than the racy window");
  settled.floor = FloorOf("query.cached.old");
  settled.store = StoreOf("query.cached.old");
  settled.maxOverFloor = 1.5;
  Row& racy = AddRow("Query of a cached key, file just written (read again), 1KiB");
  racy.floor = FloorOf("query.cached.fresh");
  racy.store = StoreOf("query.cached.fresh");
  racy.maxOverFloor = 2;
}

void AddScan(uint64_t size) {
  const std::string db = QueryFile(size), tag = "." + SizeName(size);
  for (bool logged : {false, true}) {
    AddTimed(PairName("query.scan" + tag, logged), [db, size, logged](benchmark::State& state) {
      Databank(db, size, kAnswer);
      DatabankLog log(logged);
      std::string key = kWantedKey, value, host = HostPath(db);
      std::vector<char> buffer;
      TimePair(
          state, Data::ClearCaches, [&] { value = Data::Query(db, key); }, Nothing,
          [&] { benchmark::DoNotOptimize(floor::ReadAll(host, buffer)); });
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
  SetPairs(row, "query.scan" + tag);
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
  const std::string big = QueryFile(16 * kMiB), small = QueryFile(kKiB);
  AddTimed("query.first.16MiB", [big, small](benchmark::State& state) {
    Databank(big, 16 * kMiB, kAnswer);
    Databank(small, kKiB, kAnswer);
    std::string first = "Setting0000001", last = kWantedKey, value;
    TimePair(
        state, Data::ClearCaches, [&] { value = Data::Query(big, first); }, Data::ClearCaches,
        [&] { benchmark::DoNotOptimize(Data::Query(small, last)); });
    Expect(value == "Value of setting 0000001", "first key");
  });
  Row& growth = AddRow("Query scan, growth from 1 MiB to 16 MiB", Unit::kFactor);
  growth.floor = FloorOf("query.scan.16MiB");
  growth.floor.perName = "query.scan.1MiB";
  growth.floor.perCounter = "floor";
  growth.store = StoreOf("query.scan.16MiB");
  growth.store.perName = "query.scan.1MiB";
  growth.store.perCounter = "store";
  growth.maxOverFloor = 1.5;
  Row& first = AddRow("Query scan, key first of 16 MiB (floor: key last of 1 KiB)");
  first.floor = FloorOf("query.first.16MiB");
  first.store = StoreOf("query.first.16MiB");
  first.maxOverFloor = 1.5;
}

// What the rules of a read cost a query that scans 1 KiB. The whole-read
// rule reads on until a read gives nothing, one read more than stopping at
// a short read: shown on the floor's own read. The shared lock that a reader
// holds while it reads: the same query timed beside itself run while this
// process holds the file's lock, when the reader takes none.
void AddReadRules() {
  const std::string db = QueryFile(kKiB);
  AddTimed("read.whole.1KiB", [db](benchmark::State& state) {
    Databank(db, kKiB, kAnswer);
    std::string host = HostPath(db);
    std::vector<char> buffer;
    TimePair(
        state, Nothing, [&] { benchmark::DoNotOptimize(floor::ReadToEnd(host, buffer)); }, Nothing,
        [&] { benchmark::DoNotOptimize(floor::ReadAll(host, buffer)); }, kBatch);
  });
  Row& whole = AddRow("Read of 1 KiB to a read of nothing (floor: up to a short read)");
  whole.floor = FloorOf("read.whole.1KiB");
  whole.store = StoreOf("read.whole.1KiB");
  AddTimed("query.scan.lock.1KiB", [db](benchmark::State& state) {
    Databank(db, kKiB, kAnswer);
    std::string key = kWantedKey, value;
    std::optional<platform::FileLock> held;
    TimePair(
        state, [&] { held.reset(); }, [&] { Data::ClearCaches(), value = Data::Query(db, key); },
        [&] { held.emplace(platform::LockFile(Data::ResolveDatabankPath(db))); },
        [&] { Data::ClearCaches(), value = Data::Query(db, key); }, kBatch);
    held.reset();
    Expect(value == kAnswer, "scan");
  });
  Row& lock = AddRow("Query, file scan, 1 KiB, with the shared lock (floor: without it)");
  lock.floor = FloorOf("query.scan.lock.1KiB");
  lock.store = StoreOf("query.scan.lock.1KiB");
}

std::string SeriesFile(int members) {
  return "series" + std::to_string(members) + ".txt";
}

// The first count of a series, beside one read of the file and the two INI
// libraries counting the same series.
void AddFirstCount(int members) {
  const std::string db = SeriesFile(members), tag = "." + std::to_string(members);
  for (bool logged : {false, true}) {
    AddTimed(PairName("count.first" + tag, logged), [db, members, logged](benchmark::State& state) {
      Series(db, kPrefix, members);
      DatabankLog log(logged);
      std::string host = HostPath(db);
      std::vector<char> buffer;
      int32_t count = 0;
      TimePair(
          state, Data::ClearCaches, [&] { count = Data::CountSeries(db, kPrefix); }, Nothing,
          [&] { benchmark::DoNotOptimize(floor::ReadAll(host, buffer)); });
      Expect(count == members + 1, "count");
    });
  }
  AddTimed("count.first.simpleini" + tag, [db, members](benchmark::State& state) {
    Series(db, kPrefix, members);
    std::string host = HostPath(db);
    int count = 0;
    TimeEach(state, Nothing, [&] { count = peer::SimpleIniCount(host, kPrefix); });
    Expect(count == members + 1, "SimpleIni count");
  });
  AddTimed("count.first.inih" + tag, [db, members](benchmark::State& state) {
    Series(db, kPrefix, members);
    std::string host = HostPath(db);
    int count = 0;
    TimeEach(state, Nothing, [&] { count = peer::InihCount(host, kPrefix); });
    Expect(count == members + 1, "inih count");
  });
  Row& first = AddRow("CountSeries, " + Thousands(members) + " members, first");
  SetPairs(first, "count.first" + tag);
  first.simpleIni = {"count.first.simpleini" + tag};
  first.inih = {"count.first.inih" + tag};
  // Finding each member's line costs several times the kernel's copy of it,
  // so the count is held to the fastest peer's pace rather than to a read.
  first.minInihOver = 25;
}

// The first count grows with the series, no faster than ten times for ten
// times the members.
void AddCountGrowth() {
  const std::string few = "count.first." + std::to_string(kMembers);
  const std::string many = "count.first." + std::to_string(kManyMembers);
  Row& growth = AddRow("CountSeries first, " + Thousands(kManyMembers) +
                       " members (floor: " + Thousands(kMembers) + " members)");
  growth.floor = StoreOf(few);
  growth.store = StoreOf(many);
  growth.maxOverFloor = 10;
}

void AddRepeatedCount() {
  const std::string db = SeriesFile(kMembers);
  for (bool logged : {false, true}) {
    AddTimed(PairName("count.again", logged), [db, logged](benchmark::State& state) {
      Series(db, kPrefix, kMembers);
      DatabankLog log(logged);
      Data::ClearCaches();
      std::string host = HostPath(db);
      Expect(Data::CountSeries(db, kPrefix) == kMembers + 1, "count");
      TimePair(
          state, Nothing, [&] { benchmark::DoNotOptimize(Data::CountSeries(db, kPrefix)); },
          Nothing, [&] { floor::StatOnce(host); }, kBatch);
    });
  }
  Row& again = AddRow("CountSeries, " + Thousands(kMembers) + " members, repeated");
  SetPairs(again, "count.again");
}

}  // namespace

void AddQueryBenchmarks() {
  AddCached();
  AddRacyWindow();
  for (uint64_t size : kSizes) AddScan(size);
  AddLinearity();
  AddReadRules();
  AddFirstCount(kMembers);
  AddFirstCount(kManyMembers);
  AddCountGrowth();
  AddRepeatedCount();
  Notes().push_back(
      "Floors: Query cached = one stat() of the file; with the log on, also beside that stat, a "
      "stat() of a log's name and one write of a line as long as the store's to a file opened "
      "for appending once; Query file scan = open, read all bytes "
      "into memory, close; Query of a cached key, file just written = one stat() and that "
      "read; CountSeries first = that read, once (the count reads the file "
      "once); CountSeries repeated = one stat().");
}

}  // namespace bench
