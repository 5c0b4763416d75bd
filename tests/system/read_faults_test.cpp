// Every read operation on a host that gives less than asked at every read,
// as FUSE and network file systems may, and on one whose read fails part
// way into the file.
//
// - Short reads change nothing: each answer and each file is what the same
//   operation gives and leaves on a host that reads whole blocks.
// - A read that fails fails the operation, naming the file and the host's
//   reason, and every file stays byte for byte as it was: a rebuild never
//   keeps the lines read before the failure, and a write that would have
//   found its key beyond it never appends the key a second time.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "app/modules.h"
#include "databank/lines.h"
#include "databank/query.h"
#include "databank/serial.h"
#include "databank/set.h"
#include "databank/state.h"
#include "interface/entries.h"
#include "interface/state.h"
#include "platform/env.h"
#include "platform/failure.h"
#include "status/information.h"
#include "status/state.h"
#include "tests/support/fault_env.h"
#include "tests/support/scratch.h"

namespace {

namespace fs = std::filesystem;

using Files = std::map<std::string, std::string>;  // relative path: bytes

// "Item1=value1" ... padded to 25 bytes a line: 200 lines, 5,000 bytes.
std::string TwoHundredLines() {
  std::string text;
  for (int n = 1; n <= 200; ++n) {
    std::string line = "Item" + std::to_string(n) + "=value" + std::to_string(n);
    line.resize(23, ' ');
    text += line + "\r\n";
  }
  return text;
}

std::string Entries(int count) {
  std::string text;
  for (int n = 1; n <= count; ++n) {
    text += "--- Entry by BXQ Default on 03-01-2024 10:00:00\r\n";
    text += "message " + std::to_string(n) + " " + std::string(240, 'm') + "\r\n";
  }
  return text;
}

struct ReadOperation {
  const char* name;
  const char* file;  // relative path of the file read
  std::string start;
  std::function<std::string()> run;  // its answer, as text
  uint64_t failsAt;                  // a byte that the operation must read
};

class ReadFaultsTest : public ScratchTest {
 protected:
  void TearDown() override {
    platform::UseEnv(nullptr);
    ScratchTest::TearDown();
  }

  // The world as the operation finds it, and the modules as a new process has them.
  void Restore(const ReadOperation& op) {
    for (const char* folder : {"prog", "tmp"}) fs::remove_all(Host(folder));
    fs::create_directories(Host("prog"));
    fs::create_directories(Host("tmp"));
    WriteHostFile(op.file, op.start);
    StartModules();
  }

  // The answer and the files the operation leaves on a host shaped by shape.
  std::pair<std::string, Files> Run(const ReadOperation& op,
                                    const std::function<void(test::FaultEnv&)>& shape) {
    Restore(op);
    test::FaultEnv host(platform::Env::Default());
    host.realSync = false;
    shape(host);
    platform::UseEnv(&host);
    std::string answer = op.run();
    platform::UseEnv(nullptr);
    return {answer, FilesBesideLogs()};
  }

  void Check(const ReadOperation& op) {
    SCOPED_TRACE(op.name);
    const auto whole = Run(op, [](test::FaultEnv&) {});
    for (size_t most : {size_t{7}, size_t{100}, size_t{1000}}) {
      SCOPED_TRACE("reads of at most " + std::to_string(most) + " bytes");
      EXPECT_EQ(Run(op, [most](test::FaultEnv& host) { host.readMost = most; }), whole);
    }
    SCOPED_TRACE("I/O error at byte " + std::to_string(op.failsAt));
    const std::string file = fs::path(op.file).filename().string();
    try {
      Run(op, [&](test::FaultEnv& host) {
        host.readMost = 100;
        host.readPath = file;
        host.readFailsAt = op.failsAt;
      });
      ADD_FAILURE() << "an I/O error was taken for the end of the file";
    } catch (const platform::Failure& failure) {
      const std::string message = failure.what();
      EXPECT_NE(message.find(file), std::string::npos) << message;
      EXPECT_NE(message.find(platform::ReasonOf(platform::HostError::kIo)), std::string::npos)
          << message;
    }
    platform::UseEnv(nullptr);
    Files after = FilesBesideLogs();
    EXPECT_EQ(after[op.file], op.start) << "the failed operation changed the file";
    for (const auto& [relative, bytes] : after)
      EXPECT_FALSE(relative.ends_with(".new")) << relative << " left behind";
  }

  std::string Db() const { return ProgramDir() + "\\cfg.txt"; }
};

TEST_F(ReadFaultsTest, DatabankReads) {
  const std::string db = Db();
  const std::string lines = TwoHundredLines();
  const char* file = "prog/cfg.txt";
  const ReadOperation ops[] = {
      {"Query", file, lines, [db] { return Data::Query(db, "Item150"); }, 2600},
      {"CountSeries", file, lines, [db] { return std::to_string(Data::CountSeries(db, "Item")); },
       2600},
      {"CountSeries of a file read line by line", file, lines + std::string(1'100'000, 'x'),
       [db] { return std::to_string(Data::CountSeries(db, "Item")); }, 2600},
      {"LineCount", file, lines, [db] { return std::to_string(Data::LineCount(db)); }, 2600},
      {"QueryByLineNumber", file, lines,
       [db] {
         text::TextPair pair = Data::QueryByLineNumber(db, 150);
         return pair.first + "=" + pair.second;
       },
       2600},
      {"FindEntry", file, lines, [db] { return Data::FindEntry(db, "value20"); }, 2600},
      {"FindSerial", file, lines, [db] { return Data::FindSerial(db, "Item", "value20"); }, 2600},
  };
  for (const ReadOperation& op : ops) Check(op);
}

TEST_F(ReadFaultsTest, DatabankWritesThatReadFirst) {
  const std::string db = Db();
  const std::string lines = TwoHundredLines();
  const char* file = "prog/cfg.txt";
  auto set = [db](const char* key, std::string value) {
    return [db, key, value]() mutable {
      Data::Set(db, key, value);
      return std::string();
    };
  };
  const ReadOperation ops[] = {
      {"Set that rebuilds", file, lines, set("Item10", std::string(40, 'v')), 2600},
      {"Set of the same length", file, lines, set("Item150", "valueXYZ"), 2600},
      {"Set of a new key", file, lines, set("Shape", "round"), 2600},
      {"RemoveEntry", file, lines,
       [db] {
         Data::RemoveEntry(db, "Item10");
         return std::string();
       },
       2600},
      {"RemoveAllSerials", file, lines + "Other=kept\r\n",
       [db] {
         Data::RemoveAllSerials(db, "Item");
         return std::string();
       },
       2600},
  };
  for (const ReadOperation& op : ops) Check(op);
}

TEST_F(ReadFaultsTest, InterfaceFilesAndTheRegistry) {
  const std::string queue = ProgramDir() + "\\Q.txt";
  const ReadOperation ops[] = {
      {"ReadEntry", "prog/Q.txt", Entries(3),
       [queue] {
         std::string name = queue;
         return File::ReadEntry(name);
       },
       40},
      {"DeleteTopEntry", "prog/Q.txt", Entries(3),
       [queue] {
         std::string name = queue;
         File::DeleteTopEntry(name);
         return std::string();
       },
       400},
      {"GetAppInfo", "tmp/STATUS", TwoHundredLines(),
       [] { return STATUS::GetAppInfo("Item150", "extra"); }, 2600},
  };
  for (const ReadOperation& op : ops) Check(op);
}

}  // namespace
