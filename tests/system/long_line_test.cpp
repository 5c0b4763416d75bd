// A databank with one very long line: scans and rebuilds pass over or copy
// the line without holding it, and an operation that must hold it and runs
// out of memory fails like any other failure, naming the operation and the
// file, and changes nothing. Memory is limited in a child process (RLIMIT_AS), above what the
// child already maps.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "databank/lines.h"
#include "databank/paths.h"
#include "databank/query.h"
#include "databank/serial.h"
#include "databank/set.h"
#include "databank/state.h"
#include "platform/failure.h"
#include "tests/support/child_process.h"
#include "tests/support/scratch.h"

namespace {

constexpr size_t kMiB = size_t{1024} * 1024;
constexpr size_t kLineBytes = size_t{32} * kMiB;

// The address space this process maps now.
size_t MappedBytes() {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word)
    if (word == "VmSize:") {
      size_t kib = 0;
      status >> kib;
      return kib * 1024;
    }
  return 0;
}

// Runs body in a child whose address space may grow by at most extra bytes;
// the child's exit status: 0 when body succeeded, 1 when it failed with a
// failure that names operation and file, 2 for any other failure.
int WithinMemory(size_t extra, const std::function<void()>& body, const std::string& operation,
                 const std::string& file) {
  const pid_t child = test::StartChild([&] {
    const rlimit limit{MappedBytes() + extra, RLIM_INFINITY};
    if (setrlimit(RLIMIT_AS, &limit) != 0) return 3;
    try {
      body();
      return 0;
    } catch (const platform::Failure& failure) {
      const std::string message = failure.what();
      return message.find(operation) != std::string::npos && message.find(file) != std::string::npos
                 ? 1
                 : 2;
    } catch (...) {
      return 2;
    }
  });
  return test::WaitForChild(child);
}

class LongLineTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    Data::DataInit();
    db_ = ProgramDir() + "\\big.txt";
    start_ = "Small=1\r\nBig=" + std::string(kLineBytes, 'x') + "\r\nLast=2\r\n";
    WriteDatabank("big.txt", start_);
  }

  std::string db_, start_;
};

// Each operation runs in a child that may map only an eighth of the line
// beyond what it maps already, and must answer as without the limit.
TEST_F(LongLineTest, ScansAndRebuildsPassALongLineInBoundedMemory) {
  const std::string db = db_;
  struct Case {
    const char* operation;
    std::function<bool()> body;  // whether the answer is right
    std::string after;           // the file the operation leaves
  };
  const std::string withoutSmall = start_.substr(9);
  const Case cases[] = {
      {"Query", [db] { return Data::Query(db, "Last") == "2"; }, start_},
      {"CountSeries", [db] { return Data::CountSeries(db, "Item") == 1; }, start_},
      {"LineCount", [db] { return Data::LineCount(db) == 3; }, start_},
      {"QueryByLineNumber", [db] { return Data::QueryByLineNumber(db, 3).second == "2"; }, start_},
      {"RemoveEntry",
       [db] {
         Data::RemoveEntry(db, "Small");
         return true;
       },
       withoutSmall},
      {"Set that rebuilds",
       [db] {
         std::string value = "a longer value than one";
         Data::Set(db, "Small", value);
         return true;
       },
       withoutSmall + "Small=a longer value than one\r\n"},
      {"RemoveAllSerials",
       [db] {
         Data::RemoveAllSerials(db, "Sma");
         return true;
       },
       withoutSmall},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    WriteDatabank("big.txt", start_);
    EXPECT_EQ(WithinMemory(
                  kLineBytes / 8, [&c] { Data::state().CachingOff = true, (void)c.body(); },
                  c.operation, "big.txt"),
              0);
    EXPECT_TRUE(ReadDatabank("big.txt") == c.after) << "the file is not as it should be";
  }
}

// The long line's own value is what a query of its key must hold: without
// the memory for it, the query fails like any other failure.
TEST_F(LongLineTest, RunningOutOfMemoryFailsNamingTheOperationAndTheFile) {
  const std::string db = db_;
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"Query", [db] { (void)Data::Query(db, "Big"); }},
      {"QueryByLineNumber", [db] { (void)Data::QueryByLineNumber(db, 2); }},
  };
  for (const auto& [operation, body] : cases) {
    SCOPED_TRACE(operation);
    EXPECT_EQ(WithinMemory(kLineBytes / 2, body, operation, "big.txt"), 1);
    EXPECT_TRUE(ReadDatabank("big.txt") == start_) << "the file changed";
  }
}

}  // namespace
