// Writing: Set by each of its methods at each size, beside its floor (the
// read that finds the key, plus the least write of that method) and beside
// SimpleIni loading, setting and saving the same file. Every iteration makes
// a real write of the method named: an append is cut off again untimed, and
// in-place and rebuild writes alternate between two values.
#include <sys/stat.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "bench/areas.h"
#include "bench/floors.h"
#include "bench/harness.h"
#include "bench/peers.h"
#include "bench/table.h"
#include "databank/caches.h"
#include "databank/query.h"
#include "databank/set.h"

namespace bench {
namespace {

// A new key each time (Appended A to Z in turn), as the write cache's three
// slots would otherwise know it; every line is as long as this one.
constexpr const char* kAppendedLine = "AppendedA=new value\r\n";
// In place: both values fill the room exactly.
constexpr const char* kRoomA = "AAAAAA";
constexpr const char* kRoomB = "BBBBBB";
// Rebuild: a value longer than its room of one character; the rebuild
// stores it trimmed, so the room stays one character and the next write of
// the other letter rebuilds again, keeping the file's length.
const std::string kPad(40, ' ');

uint64_t Length(const std::string& host) {
  struct stat st;
  if (::stat(host.c_str(), &st) != 0) throw std::runtime_error("no file " + host);
  return static_cast<uint64_t>(st.st_size);
}

// The value the key holds now, read past the caches.
std::string Stored(const std::string& db) {
  Data::ClearCaches();
  return Data::Query(db, kWantedKey);
}

void Expect(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error("wrong result: " + what);
}

void AddAppend(uint64_t size) {
  const std::string tag = "." + SizeName(size), db = "append" + SizeName(size) + ".txt",
                    floorDb = "fappend" + SizeName(size) + ".txt";
  AddTimed("set.append.floor" + tag, [floorDb, size](benchmark::State& state) {
    const uint64_t length = Databank(floorDb, size, "last");
    std::string host = HostPath(floorDb);
    std::vector<char> buffer;
    TimeEach(
        state, [&] { floor::Truncate(host, length); },
        [&] {
          benchmark::DoNotOptimize(floor::ReadAll(host, buffer));
          floor::AppendText(host, kAppendedLine);
        });
  });
  for (bool logged : {false, true}) {
    AddTimed("set.append." + StoreName(logged) + tag, [db, size, logged](benchmark::State& state) {
      const uint64_t length = Databank(db, size, "last");
      DatabankLog log(logged);
      std::string host = HostPath(db);
      int n = 0;
      TimeEach(
          state, [&] { floor::Truncate(host, length); },
          [&] {
            std::string key = "Appended", value = "new value";
            key += static_cast<char>('A' + n++ % 26);
            Data::Set(db, key, value);
          });
      Expect(Length(host) == length + std::string(kAppendedLine).size(), "append");
      floor::Truncate(host, length);
    });
  }
}

void AddInPlace(uint64_t size) {
  const std::string tag = "." + SizeName(size), db = "inplace" + SizeName(size) + ".txt",
                    floorDb = "finplace" + SizeName(size) + ".txt";
  AddTimed("set.inplace.floor" + tag, [floorDb, size](benchmark::State& state) {
    const uint64_t length = Databank(floorDb, size, kRoomA);
    std::string host = HostPath(floorDb);
    std::vector<char> buffer;
    const uint64_t offset = length - 2 - std::string(kRoomA).size();
    bool a = false;
    TimeEach(state, Nothing, [&] {
      benchmark::DoNotOptimize(floor::ReadAll(host, buffer));
      floor::WriteAt(host, offset, (a = !a) ? kRoomB : kRoomA);
    });
  });
  for (bool logged : {false, true}) {
    AddTimed("set.inplace." + StoreName(logged) + tag, [db, size, logged](benchmark::State& state) {
      Databank(db, size, kRoomA);
      DatabankLog log(logged);
      bool a = Stored(db) == kRoomA;
      std::string last;
      TimeEach(state, Nothing, [&] {
        last = (a = !a) ? kRoomA : kRoomB;
        std::string value = last;
        Data::Set(db, kWantedKey, value);
      });
      Expect(Stored(db) == last, "in place");
    });
  }
}

void AddRebuild(uint64_t size) {
  const std::string tag = "." + SizeName(size), db = "rebuild" + SizeName(size) + ".txt",
                    floorDb = "frebuild" + SizeName(size) + ".txt";
  AddTimed("set.rebuild.floor" + tag, [floorDb, size](benchmark::State& state) {
    Databank(floorDb, size, "Z");
    std::string host = HostPath(floorDb);
    std::vector<char> buffer;
    TimeEach(state, Nothing, [&] {
      size_t n = floor::ReadAll(host, buffer);
      char& letter = buffer[n - 3];  // the value's one character, before CR LF
      letter = letter == 'Y' ? 'Z' : 'Y';
      floor::ReplaceWith(host, std::string_view(buffer.data(), n));
    });
  });
  for (bool logged : {false, true}) {
    AddTimed("set.rebuild." + StoreName(logged) + tag, [db, size, logged](benchmark::State& state) {
      Databank(db, size, "Z");
      DatabankLog log(logged);
      std::string host = HostPath(db);
      const uint64_t length = Length(host);
      bool y = Stored(db) == "Y";
      std::string last;
      TimeEach(state, Nothing, [&] {
        last = (y = !y) ? "Y" : "Z";
        std::string value = last + kPad;
        Data::Set(db, kWantedKey, value);
      });
      Expect(Stored(db) == last && Length(host) == length, "rebuild");
    });
  }
}

void AddSimpleIni(uint64_t size) {
  const std::string tag = "." + SizeName(size), db = "simpleini" + SizeName(size) + ".txt";
  AddTimed("set.simpleini" + tag, [db, size](benchmark::State& state) {
    Databank(db, size, kRoomA);
    std::string host = HostPath(db);
    bool a = false;
    TimeEach(state, Nothing,
             [&] { peer::SimpleIniSet(host, kWantedKey, (a = !a) ? kRoomB : kRoomA); });
  });
}

Row SetRow(const std::string& method, const std::string& label, uint64_t size) {
  const std::string tag = "." + SizeName(size);
  Row row("Set " + label + ", " + SizeName(size));
  row.floor = {"set." + method + ".floor" + tag};
  row.store = {"set." + method + ".store" + tag};
  row.storeLogged = {"set." + method + ".store_log" + tag};
  row.simpleIni = {"set.simpleini" + tag};
  row.maxOverFloor = 3;
  return row;
}

}  // namespace

void AddSetBenchmarks() {
  for (uint64_t size : kSizes) {
    AddAppend(size);
    AddInPlace(size);
    AddRebuild(size);
    AddSimpleIni(size);
  }
  for (uint64_t size : kSizes) Rows().push_back(SetRow("append", "append", size));
  for (uint64_t size : kSizes) {
    Row row = SetRow("inplace", "in place", size);
    if (size == kMiB) row.minSimpleIniOver = 50;
    Rows().push_back(row);
  }
  for (uint64_t size : kSizes) Rows().push_back(SetRow("rebuild", "rebuild", size));
  Notes().push_back(
      "Floors: Set append = the read floor plus opening for appending, writing one line and "
      "closing; Set in place = the read floor plus writing the changed bytes at their offset; "
      "Set rebuild = the read floor plus writing a copy of the file beside it and renaming it "
      "over the original. SimpleIni: load, set, save (the same for every method).");
}

}  // namespace bench
