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
#include "platform/flush_setting.h"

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

// Each method's two sides work on files of their own: the store's Set, and
// the floor's read and least write. Each side undoes or alternates its write
// so that every iteration makes a real write of the method named.

class AppendSides {
 public:
  explicit AppendSides(uint64_t size, bool flushed = false)
      : db_(std::string(flushed ? "flushedappend" : "append") + SizeName(size) + ".txt"),
        host_(HostPath(db_)),
        floorHost_(HostPath("f" + db_)),
        length_(Databank(db_, size, "last")),
        flushed_(flushed) {
    Databank("f" + db_, size, "last");
    platform::SetFlushEveryWrite(flushed);
  }
  void PrepareStore() { floor::Truncate(host_, length_); }
  void Store() {
    std::string key = "Appended", value = "new value";
    key += static_cast<char>('A' + n_++ % 26);
    Data::Set(db_, key, value);
  }
  void PrepareFloor() { floor::Truncate(floorHost_, length_); }
  void Floor() {
    benchmark::DoNotOptimize(floor::ReadAll(floorHost_, buffer_));
    floor::AppendText(floorHost_, kAppendedLine, flushed_);
  }
  void Check() {
    Expect(Length(host_) == length_ + std::string(kAppendedLine).size(), "append");
    floor::Truncate(host_, length_);
  }

 private:
  std::string db_, host_, floorHost_;
  uint64_t length_;
  bool flushed_;
  int n_ = 0;
  std::vector<char> buffer_;
};

// The same with every append flushed to the disk (TALV_FLUSH_WRITES).
class FlushedAppendSides : public AppendSides {
 public:
  explicit FlushedAppendSides(uint64_t size) : AppendSides(size, true) {}
  ~FlushedAppendSides() { platform::SetFlushEveryWrite(false); }
};

class InPlaceSides {
 public:
  explicit InPlaceSides(uint64_t size, bool flushed = false)
      : db_(std::string(flushed ? "flushedinplace" : "inplace") + SizeName(size) + ".txt"),
        floorHost_(HostPath("f" + db_)),
        flushed_(flushed) {
    Databank(db_, size, kRoomA);
    offset_ = Databank("f" + db_, size, kRoomA) - 2 - std::string(kRoomA).size();
    a_ = Stored(db_) == kRoomA;
    platform::SetFlushEveryWrite(flushed);
  }
  void PrepareStore() {}
  void Store() {
    last_ = (a_ = !a_) ? kRoomA : kRoomB;
    std::string value = last_;
    Data::Set(db_, kWantedKey, value);
  }
  void PrepareFloor() {}
  void Floor() {
    benchmark::DoNotOptimize(floor::ReadAll(floorHost_, buffer_));
    floor::WriteAt(floorHost_, offset_, (floorA_ = !floorA_) ? kRoomB : kRoomA, flushed_);
  }
  void Check() { Expect(Stored(db_) == last_, "in place"); }

 private:
  std::string db_, floorHost_, last_;
  uint64_t offset_ = 0;
  bool flushed_;
  bool a_ = false, floorA_ = false;
  std::vector<char> buffer_;
};

class FlushedInPlaceSides : public InPlaceSides {
 public:
  explicit FlushedInPlaceSides(uint64_t size) : InPlaceSides(size, true) {}
  ~FlushedInPlaceSides() { platform::SetFlushEveryWrite(false); }
};

class RebuildSides {
 public:
  explicit RebuildSides(uint64_t size, bool durableFloor = true)
      : db_(std::string(durableFloor ? "rebuild" : "plainfloor") + SizeName(size) + ".txt"),
        host_(HostPath(db_)),
        floorHost_(HostPath("f" + db_)),
        durableFloor_(durableFloor) {
    Databank(db_, size, "Z");
    Databank("f" + db_, size, "Z");
    length_ = Length(host_);
    y_ = Stored(db_) == "Y";
  }
  void PrepareStore() {}
  void Store() {
    last_ = (y_ = !y_) ? "Y" : "Z";
    std::string value = last_ + kPad;
    Data::Set(db_, kWantedKey, value);
  }
  void PrepareFloor() {}
  void Floor() {
    size_t n = floor::ReadAll(floorHost_, buffer_);
    char& letter = buffer_[n - 3];  // the value's one character, before CR LF
    letter = letter == 'Y' ? 'Z' : 'Y';
    floor::ReplaceWith(floorHost_, std::string_view(buffer_.data(), n), durableFloor_);
  }
  void Check() { Expect(Stored(db_) == last_ && Length(host_) == length_, "rebuild"); }

 private:
  std::string db_, host_, floorHost_, last_;
  uint64_t length_ = 0;
  bool durableFloor_;
  bool y_ = false;
  std::vector<char> buffer_;
};

// The store's rebuild beside a replace that flushes nothing: what it costs
// that a rebuilt databank is on the disk before it counts as done.
class RebuildBesidePlainReplaceSides : public RebuildSides {
 public:
  explicit RebuildBesidePlainReplaceSides(uint64_t size) : RebuildSides(size, false) {}
};

// The pairs "set.METHOD.SIZE" (store beside floor) and
// "set.METHOD.SIZE.log" (the same with the databank log on).
template <class Sides>
void AddMethod(const std::string& method, uint64_t size) {
  for (bool logged : {false, true}) {
    AddTimed(PairName("set." + method + "." + SizeName(size), logged),
             [size, logged](benchmark::State& state) {
               Sides sides(size);
               DatabankLog log(logged);
               TimePair(
                   state, [&] { sides.PrepareStore(); }, [&] { sides.Store(); },
                   [&] { sides.PrepareFloor(); }, [&] { sides.Floor(); });
               sides.Check();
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
  SetPairs(row, "set." + method + tag);
  row.simpleIni = {"set.simpleini" + tag};
  row.maxOverFloor = 3;
  return row;
}

}  // namespace

void AddSetBenchmarks() {
  for (uint64_t size : kSizes) {
    AddMethod<AppendSides>("append", size);
    AddMethod<InPlaceSides>("inplace", size);
    AddMethod<RebuildSides>("rebuild", size);
    AddSimpleIni(size);
  }
  for (uint64_t size : kSizes) Rows().push_back(SetRow("append", "append", size));
  for (uint64_t size : kSizes) {
    Row row = SetRow("inplace", "in place", size);
    if (size == kMiB) row.minSimpleIniOver = 50;
    Rows().push_back(row);
  }
  for (uint64_t size : kSizes) Rows().push_back(SetRow("rebuild", "rebuild", size));
  for (uint64_t size : kSizes) {
    AddMethod<FlushedAppendSides>("flushedappend", size);
    AddMethod<FlushedInPlaceSides>("flushedinplace", size);
    AddMethod<RebuildBesidePlainReplaceSides>("plainfloor", size);
  }
  for (uint64_t size : kSizes) Rows().push_back(SetRow("flushedappend", "append, flushed", size));
  for (uint64_t size : kSizes)
    Rows().push_back(SetRow("flushedinplace", "in place, flushed", size));
  for (uint64_t size : kSizes) {
    Row row = SetRow("plainfloor", "rebuild (durable) beside an unflushed replace", size);
    row.maxOverFloor.reset();  // the price of durability, no target
    Rows().push_back(row);
  }
  Notes().push_back(
      "Floors: Set append = the read floor plus opening for appending, writing one line and "
      "closing; Set in place = the read floor plus writing the changed bytes at their offset; "
      "Set rebuild = the read floor plus writing a copy of the file beside it, flushing it, "
      "renaming it over the original and flushing the folder (the least a replace must do to be "
      "on the disk). The flushed rows set TALV_FLUSH_WRITES for the store and flush the floor's "
      "write the same way. The last rows set the durable rebuild beside a replace that flushes "
      "nothing. SimpleIni: load, set, save (the same for every method).");
}

}  // namespace bench
