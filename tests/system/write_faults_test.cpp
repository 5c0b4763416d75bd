// Every write operation under every fault the host can give, at every call
// the operation makes into the host: that call fails (a full disk, an I/O
// error, or a write cut half way by a full disk), or the process stops dead
// after it, as a killed one does.
//
// - An operation that fails leaves every file byte for byte as it was, one
//   made of several writes too: the writes before the failure are undone.
// - An operation that succeeds has done all of its work.
// - A process that stops leaves each file wholly old or wholly new (or, for
//   an operation made of several writes, as one of them left it); what it
//   leaves besides is only its staged, swap or second-name file.
// - A failed call leaves nothing behind but the file whose removal it was.
// - The next writer, a new process, goes on at once (a dead writer's swap
//   file is not waited for) and leaves nothing behind.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/declarations.h"
#include "app/modules.h"
#include "databank/lifestate.h"
#include "databank/paths.h"
#include "databank/serial.h"
#include "databank/set.h"
#include "databank/state.h"
#include "interface/entries.h"
#include "interface/state.h"
#include "platform/env.h"
#include "platform/failure.h"
#include "platform/file_info.h"
#include "platform/file_names.h"
#include "platform/state.h"
#include "status/compaction.h"
#include "status/state.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fault_env.h"
#include "tests/support/scratch.h"

namespace {

namespace fs = std::filesystem;

using Files = std::map<std::string, std::string>;  // relative path: bytes

struct Operation {
  const char* name;
  Files start;
  std::function<void()> run;
  // For an operation made of several writes, each write on its own, so the
  // states between them can be told; empty for one write.
  std::vector<std::function<void()>> writes;
  // What the next writer does on the same files.
  std::function<void()> next;
};

// A staged file, a second name kept for an undo or a swap file, which a
// stopped writer may leave.
bool IsLeftOver(const std::string& relative) {
  std::string name = fs::path(relative).filename().string();
  return name.ends_with(".new") || name.ends_with(".former") || name.starts_with("DSP.") ||
         name.starts_with("BXQ.");
}

const fs::file_time_type kStartTime = fs::file_time_type::clock::now() - std::chrono::hours(24);

std::string Big(size_t bytes, char fill) {
  return std::string(bytes, fill);
}

// A databank whose file crosses into its second host page at its end.
std::string NearlyAPage() {
  return "Header=" + Big(4080, 'h') + "\r\nColour=Red\r\n";
}

class WriteFaultsTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    clock_ = std::make_unique<test::FakeClockEnv>(platform::Env::Default(),
                                                  platform::LocalTime{2024, 3, 1, 10, 0, 0, 0});
  }
  void TearDown() override {
    platform::UseEnv(nullptr);
    ScratchTest::TearDown();
  }

  // The world as an operation finds it, and the modules as a new process has them.
  void Restore(const Files& start) {
    for (const char* folder : {"prog", "tmp", "drives"}) fs::remove_all(Host(folder));
    fs::create_directories(Host("prog"));
    fs::create_directories(Host("tmp"));
    // One modification time for every start, which a stamp may record.
    for (const auto& [relative, bytes] : start) {
      WriteHostFile(relative, bytes);
      fs::last_write_time(Host(relative), kStartTime);
    }
    StartModules();
  }

  // The files after the writes of op, one by one, from its start.
  std::vector<Files> StatesOf(const Operation& op) {
    std::vector<Files> states{op.start};
    Restore(op.start);
    platform::UseEnv(clock_.get());
    if (op.writes.empty()) {
      op.run();
      states.push_back(FilesBesideLogs());
    }
    for (const auto& write : op.writes) {
      write();
      states.push_back(FilesBesideLogs());
    }
    platform::UseEnv(nullptr);
    return states;
  }

  // Runs op on a host that goes wrong as set up by arrange; returns whether
  // it succeeded.
  bool RunFaulted(const Operation& op, test::FaultEnv& host) {
    platform::UseEnv(&host);
    bool succeeded = true;
    try {
      op.run();
    } catch (const platform::Failure&) {
      succeeded = false;
    }
    platform::UseEnv(nullptr);
    return succeeded;
  }

  // The files that are not left-overs.
  static Files Data(const Files& files) {
    Files data;
    for (const auto& [relative, bytes] : files)
      if (!IsLeftOver(relative)) data[relative] = bytes;
    return data;
  }

  static bool OneOf(const Files& files, const std::vector<Files>& states) {
    for (const Files& state : states)
      if (files == state) return true;
    return false;
  }

  // The next writer, a new process: it must not wait, and leaves nothing.
  void NextWriterFinds(const Operation& op, test::FaultEnv& host) {
    host.Revive();
    StartModules();
    platform::UseEnv(&host);
    const float started = platform::SecondsSinceMidnight();
    op.next();
    EXPECT_LT(platform::SecondsSinceMidnight() - started, 1.0f) << "the next writer waited";
    platform::UseEnv(nullptr);
    for (const auto& [relative, bytes] : FilesBesideLogs())
      EXPECT_FALSE(IsLeftOver(relative)) << relative << " left behind";
  }

  void Check(const Operation& op) {
    SCOPED_TRACE(op.name);
    const std::vector<Files> states = StatesOf(op);
    ASSERT_NE(states.front(), states.back()) << "the operation wrote nothing";

    Restore(op.start);
    test::FaultEnv counter(*clock_);
    counter.realSync = false;
    counter.record = true;
    RunFaulted(op, counter);
    const int calls = counter.calls();
    ASSERT_GT(calls, 0);

    struct Fault {
      const char* name;
      platform::HostError error;
      bool torn;
    };
    const Fault faults[] = {{"full disk", platform::HostError::kNoRoom, false},
                            {"write torn by a full disk", platform::HostError::kNoRoom, true},
                            {"I/O error", platform::HostError::kIo, false}};
    for (int k = 1; k <= calls; ++k) {
      SCOPED_TRACE("call " + std::to_string(k) + ": " +
                   counter.recorded[static_cast<size_t>(k - 1)]);
      for (const Fault& fault : faults) {
        SCOPED_TRACE(std::string(fault.name) + " at call " + std::to_string(k));
        Restore(op.start);
        test::FaultEnv host(*clock_);
        host.realSync = false;
        host.FailAt(k, fault.error, fault.torn);
        const bool succeeded = RunFaulted(op, host);
        Files after = FilesBesideLogs();
        // A failure tidies up after itself at once: a staged file, a second
        // name or a swap file stays only when its removal was the call that
        // failed.
        const std::string& failedCall = counter.recorded[static_cast<size_t>(k - 1)];
        for (const auto& [relative, bytes] : after) {
          if (!IsLeftOver(relative)) continue;
          EXPECT_TRUE(failedCall.starts_with("remove ") && failedCall.ends_with(relative))
              << relative << " left behind";
        }
        if (succeeded) {
          EXPECT_EQ(Data(after), states.back()) << "succeeded without doing its work";
        } else {
          EXPECT_EQ(Data(after), states.front()) << "failed, but changed a file";
        }
        NextWriterFinds(op, host);
      }
      SCOPED_TRACE("stopped after call " + std::to_string(k));
      Restore(op.start);
      test::FaultEnv host(*clock_);
      host.realSync = false;
      host.StopAfter(k);
      RunFaulted(op, host);
      EXPECT_TRUE(OneOf(Data(FilesBesideLogs()), states)) << "a file is neither old nor new";
      NextWriterFinds(op, host);
    }
  }

  std::string Db() const { return ProgramDir() + "\\cfg.txt"; }

  std::unique_ptr<test::FakeClockEnv> clock_;
};

void SetValue(const std::string& databank, const std::string& key, std::string value) {
  Data::Set(databank, key, value);
}

TEST_F(WriteFaultsTest, SetByEachMethod) {
  const std::string db = Db();
  auto next = [db] { Data::RemoveEntry(db, "Unused"); };
  const Files small{{"prog/cfg.txt", "Colour=Red\r\n# kept\r\nSize=9     \r\n"}};
  const Operation ops[] = {
      {"append", small, [db] { SetValue(db, "Shape", "round"); }, {}, next},
      {"append across a page",
       {{"prog/cfg.txt", NearlyAPage()}},
       [db] { SetValue(db, "Shape", Big(200, 'r')); },
       {},
       next},
      {"append of a value longer than a page",
       small,
       [db] { SetValue(db, "Shape", Big(9000, 'r')); },
       {},
       next},
      {"in place", small, [db] { SetValue(db, "Size", "12"); }, {}, next},
      {"in place across a page",
       {{"prog/cfg.txt", "Colour=" + Big(5000, 'x') + "\r\n"}},
       [db] { SetValue(db, "Colour", Big(5000, 'y')); },
       {},
       next},
      {"rebuild", small, [db] { SetValue(db, "Colour", "A much longer value"); }, {}, next},
      {"removal", small, [db] { Data::RemoveEntry(db, "Colour"); }, {}, next},
      {"new databank",
       {},
       [db] { SetValue(db, "Colour", "Red"); },
       {},
       [db] { SetValue(db, "Colour", "Red"); }},
  };
  for (const Operation& op : ops) Check(op);
}

TEST_F(WriteFaultsTest, SerialOperations) {
  const std::string db = Db();
  auto next = [db] { Data::RemoveEntry(db, "Unused"); };
  const Files series{{"prog/cfg.txt", "Item1=red\r\nItem2=green\r\nItem3=blue\r\nKeep=1\r\n"}};
  const Operation ops[] = {
      {"AppendSerial",
       series,
       [db] {
         std::string value = "white";
         Data::AppendSerial(db, "Item", value);
       },
       {},
       next},
      {"SimpleAddSerial",
       series,
       [db] { Data::SimpleAddSerial(db, "Item", "black", 2); },
       {},
       next},
      // The move of the last member and its removal are one rewrite: a stop
      // leaves the old series or the new one.
      {"RemoveSerial", series, [db] { Data::RemoveSerial(db, "Item", "red"); }, {}, next},
      {"RemoveSerial moving by a rebuild",
       {{"prog/cfg.txt", "Item1=red\r\nItem2=green\r\nItem3=a longer value\r\n"}},
       [db] { Data::RemoveSerial(db, "Item", "red"); },
       {},
       next},
      {"RemoveAllSerials", series, [db] { Data::RemoveAllSerials(db, "Item"); }, {}, next},
  };
  for (const Operation& op : ops) Check(op);
}

// A stamp appended and then a flag rebuilt: two writes, undone together when
// the second fails; the undo keeps the former file's second name only from
// just before the rewrite.
TEST_F(WriteFaultsTest, CreateDatabankCompletingStampAndFlag) {
  const std::string db = Db();
  const Operation op{"CreateDatabank",
                     {{"prog/cfg.txt", "Keep=1\r\nINTERNAL FLAG=no\r\n"}},
                     [db] { Data::CreateDatabank(db); },
                     {[db] { SetValue(db, "TDS", platform::ModificationText(platform::Stat(db))); },
                      [db] { SetValue(db, "INTERNAL FLAG", "EXISTS!"); }},
                     [db] { Data::RemoveEntry(db, "Unused"); }};
  Check(op);
}

TEST_F(WriteFaultsTest, InterfaceEntries) {
  const std::string queue = ProgramDir() + "\\Q.txt";
  const std::string entry = "--- Entry by BXQ Default on 03-01-2024 10:00:00\r\n";
  const Files two{{"prog/Q.txt", entry + "first\r\n" + entry + "second\r\n"}};
  auto take = [queue] {
    std::string name = queue;
    File::DeleteTopEntry(name);
  };
  auto write = [queue](const std::string& text) {
    return [queue, text] {
      std::string name = queue;
      File::WriteEntry(name, text);
    };
  };
  const Files three{
      {"prog/Q.txt", entry + "first\r\n" + entry + "second\r\n" + entry + "third\r\n"}};
  auto takeTwo = [queue] {
    std::string name = queue;
    File::TakeEntries(name, 2);
  };
  auto takeAll = [queue] {
    std::string name = queue;
    File::TakeAllEntries(name);
  };
  const Operation ops[] = {
      {"WriteEntry", two, write("third"), {}, take},
      {"WriteEntry longer than a page", two, write(Big(6000, 'm')), {}, take},
      {"DeleteTopEntry", two, take, {}, take},
      {"TakeEntries", three, takeTwo, {}, take},
      {"TakeAllEntries", three, takeAll, {}, take},
  };
  for (const Operation& op : ops) Check(op);
}

TEST_F(WriteFaultsTest, StatusCompaction) {
  const Files padded{{"tmp/STATUS", "A running=No     \r\n\r\nA running=Yes\r\nPulse=1000\r\n"}};
  const Operation op{"CompactStatusDatabank",
                     padded,
                     [] { STATUS::CompactStatusDatabank(); },
                     {},
                     [this] { Data::RemoveEntry(TempDir() + "\\STATUS", "Unused"); }};
  Check(op);
}

}  // namespace
