// Writes on a disk that is really full: a 64 KiB tmpfs, filled by every
// write operation in turn, with the logs on the same disk and on another.
// After every operation each file must say exactly what the operations that
// reported success wrote: no torn value, no lost message, and no operation
// that failed but changed a file.
//
// Mounting needs root; without it the test says it is skipped.
#include <gtest/gtest.h>

#include <sys/mount.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "app/modules.h"
#include "databank/paths.h"
#include "databank/query.h"
#include "databank/serial.h"
#include "databank/set.h"
#include "databank/state.h"
#include "interface/entries.h"
#include "interface/state.h"
#include "platform/failure.h"
#include "platform/host.h"
#include "platform/paths.h"
#include "platform/state.h"
#include "platform/warnings.h"
#include "tests/support/scratch.h"

namespace {

namespace fs = std::filesystem;

constexpr int kOperations = 1500;
constexpr int kKeys = 24;

// What the files must hold: the effect of every operation that succeeded.
struct Model {
  std::map<std::string, std::string> values;  // key of the databank: value
  std::vector<std::string> series;            // the values of Item1, Item2, ...
  std::deque<std::string> queue;              // the texts of the interface file's entries
};

struct Tally {
  int succeeded = 0;
  int failed = 0;
  int torn = 0;  // a value or series member read back other than written
  int lost = 0;  // a message missing, doubled or out of order
  int failedButApplied = 0;
  int warned = 0;  // succeeded, with a warning: a log line could not be written
};

class FullDiskTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    fs::create_directories(Host("disk"));
    if (::mount("tmpfs", Host("disk").c_str(), "tmpfs", 0, "size=64k,mode=0777") != 0)
      GTEST_SKIP() << "a 64 KiB tmpfs cannot be mounted here: " << std::strerror(errno);
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) ::umount2(Host("disk").c_str(), MNT_DETACH);
    ScratchTest::TearDown();
  }

  std::string Databank() const { return platform::WindowsFormOf(Host("disk/cfg.txt").string()); }
  std::string Series() const { return platform::WindowsFormOf(Host("disk/series.txt").string()); }
  std::string Queue() const { return platform::WindowsFormOf(Host("disk/queue.txt").string()); }

  // The texts of the queue's entries, read from the file as it stands.
  std::deque<std::string> QueueOnDisk() const {
    std::deque<std::string> texts;
    std::string all = ReadHostFile("disk/queue.txt");
    size_t at = 0;
    while ((at = all.find("--- Entry by", at)) != std::string::npos) {
      size_t text = all.find("\r\n", at) + 2;
      size_t end = all.find("\r\n", text);
      texts.push_back(all.substr(text, end - text));
      at = end;
    }
    return texts;
  }

  // Compares the files with the model, reading them afresh; returns what differs.
  std::string Compare(const Model& model, Tally& tally, bool failed) {
    std::string differs;
    Data::ClearCaches();
    Data::state().CachingOff = true;
    const bool logOn = Data::state().DatabankLogOn;
    Data::state().DatabankLogOn = false;
    int wrong = 0;
    for (int k = 0; k < kKeys; ++k) {
      std::string key = "Key" + std::to_string(k);
      auto it = model.values.find(key);
      std::string got = Data::Query(Databank(), key);
      if (got != (it == model.values.end() ? "" : it->second)) {
        ++wrong;
        differs += key + " reads [" + got.substr(0, 30) + "] ";
      }
    }
    for (size_t i = 0; i < model.series.size(); ++i) {
      if (Data::Query(Series(), "Item" + std::to_string(i + 1)) != model.series[i]) {
        ++wrong;
        differs += "Item" + std::to_string(i + 1) + " ";
      }
    }
    if (!Data::Query(Series(), "Item" + std::to_string(model.series.size() + 1)).empty()) {
      ++wrong;
      differs += "series too long ";
    }
    const bool queueWrong = QueueOnDisk() != model.queue;
    if (queueWrong) differs += "queue ";
    Data::state().CachingOff = false;
    Data::state().DatabankLogOn = logOn;
    if (failed && (wrong || queueWrong)) ++tally.failedButApplied;
    if (!failed) tally.torn += wrong;
    if (!failed && queueWrong) ++tally.lost;
    return differs;
  }

  Tally Run(bool logsOnTheFullDisk) {
    platform::SetProgramDirHost(logsOnTheFullDisk ? Host("disk").string() : "");
    Data::DataInit();
    LogsOn();
    std::mt19937 random(logsOnTheFullDisk ? 7 : 11);
    Model model;
    Tally tally;
    int serial = 0;
    auto value = [&](size_t longest) {
      std::string v = "v" + std::to_string(++serial) + "-";
      v.append(random() % longest, static_cast<char>('a' + random() % 26));
      return v;
    };
    // The disk stays near full: when writes keep failing, a ballast file
    // and the logs go (as a user frees room), and when writes keep passing
    // the ballast comes back as far as the room allows.
    int failedInARow = 0, passedInARow = 0;
    const int ballastKiB = logsOnTheFullDisk ? 12 : 40;
    auto ballast = [&](bool present) {
      if (!present) {
        for (const char* file : {"ballast", "Database_IO.log", "BXQ_use.log"})
          fs::remove(Host("disk") / file);
        return;
      }
      std::ofstream out(Host("disk/ballast"), std::ios::binary);
      std::string block(1024, 'b');
      for (int k = 0; k < ballastKiB && out.write(block.data(), block.size()); ++k) {
      }
    };
    ballast(true);
    for (int n = 0; n < kOperations; ++n) {
      if (failedInARow == 8) ballast(false);
      if (passedInARow == 8) ballast(true);
      Model next = model;
      std::function<void()> op;
      const std::string key = "Key" + std::to_string(random() % kKeys);
      switch (random() % 11) {
        case 0:
        case 1:
        case 2: {
          std::string v = value(random() % 4 ? 40 : 2500);
          next.values[key] = v;
          op = [&, key, v] {
            std::string written = v;
            Data::Set(Databank(), key, written);
          };
          break;
        }
        case 3:
          next.values.erase(key);
          op = [&, key] { Data::RemoveEntry(Databank(), key); };
          break;
        case 4: {
          std::string v = value(300);
          next.series.push_back(v);
          op = [&, v] {
            std::string written = v;
            Data::AppendSerial(Series(), "Item", written);
          };
          break;
        }
        case 5: {
          if (model.series.empty()) continue;
          size_t gone = random() % model.series.size();
          std::string v = model.series[gone];
          next.series[gone] = next.series.back();
          next.series.pop_back();
          op = [&, v] { Data::RemoveSerial(Series(), "Item", v); };
          break;
        }
        case 6: {
          if (model.series.empty()) continue;
          size_t member = random() % model.series.size();
          std::string v = value(300);
          next.series[member] = v;
          op = [&, member, v] {
            Data::SimpleAddSerial(Series(), "Item", v, static_cast<int32_t>(member + 1));
          };
          break;
        }
        case 7:
        case 8: {
          std::string text = value(random() % 3 ? 100 : 2500);
          next.queue.push_back(text);
          op = [&, text] {
            std::string name = Queue();
            File::WriteEntry(name, text);
          };
          break;
        }
        case 9:
        case 10:
          if (model.queue.empty()) continue;
          next.queue.pop_front();
          op = [&] {
            std::string name = Queue();
            File::DeleteTopEntry(name);
          };
          break;
      }
      bool failed = false;
      std::string why;
      try {
        op();
      } catch (const platform::Failure& failure) {
        failed = true;
        why = failure.what();
      }
      std::vector<std::string> warnings = platform::TakeWarnings();
      if (!warnings.empty() && !failed) ++tally.warned;
      if (getenv("FULL_DISK_TRACE"))
        for (const std::string& w : warnings) std::printf("warning: %s\n", w.c_str());
      if (failed && getenv("FULL_DISK_TRACE")) {
        std::string files;
        for (const auto& entry : fs::directory_iterator(Host("disk")))
          files += entry.path().filename().string() + ":" +
                   std::to_string(entry.is_regular_file() ? fs::file_size(entry.path()) : 0) + " ";
        std::printf("%d %s | %s\n", n, why.c_str(), files.c_str());
      }
      if (failed) {
        ++tally.failed;
        ++failedInARow;
        passedInARow = 0;
      } else {
        ++tally.succeeded;
        ++passedInARow;
        failedInARow = 0;
        model = next;
      }
      std::string differs = Compare(model, tally, failed);
      if (!differs.empty()) {
        ADD_FAILURE() << "after operation " << n << (failed ? " (failed: " + why + ")" : "") << ": "
                      << differs;
        return tally;
      }
    }
    return tally;
  }

  bool mounted_ = false;
};

TEST_F(FullDiskTest, NoWriteTearsLosesOrHalfAppliesWhenTheDiskIsFull) {
  for (bool logsOnTheFullDisk : {true, false}) {
    SCOPED_TRACE(logsOnTheFullDisk ? "logs on the full disk" : "logs on another disk");
    for (const auto& entry : fs::directory_iterator(Host("disk"))) fs::remove_all(entry.path());
    for (const auto& entry : fs::directory_iterator(Host("prog"))) fs::remove_all(entry.path());
    ResetAllModules();
    Tally tally = Run(logsOnTheFullDisk);
    std::printf(
        "%s: %d operations succeeded (%d with a warning), %d failed; torn %d, lost %d, failed but "
        "applied %d\n",
        logsOnTheFullDisk ? "logs on the full disk" : "logs on another disk", tally.succeeded,
        tally.warned, tally.failed, tally.torn, tally.lost, tally.failedButApplied);
    EXPECT_GT(tally.failed, 100) << "the disk was seldom full";
    EXPECT_GT(tally.succeeded, 500);
    EXPECT_EQ(tally.torn, 0);
    EXPECT_EQ(tally.lost, 0);
    EXPECT_EQ(tally.failedButApplied, 0);
    if (logsOnTheFullDisk) {
      EXPECT_GT(tally.warned, 0) << "no log line ever failed";
    }
  }
}

}  // namespace
