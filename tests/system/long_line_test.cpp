// A databank with one very long line: a rebuild copies the line without
// holding it more than once, and an operation that runs out of memory fails
// like any other failure, naming the operation and the file, and changes
// nothing. Memory is limited in a child process (RLIMIT_AS), above what the
// child already maps.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "databank/paths.h"
#include "databank/query.h"
#include "databank/set.h"
#include "databank/state.h"
#include "platform/failure.h"
#include "tests/support/child_process.h"
#include "tests/support/scratch.h"

namespace {

constexpr size_t kMiB = 1024 * 1024;
constexpr size_t kLineBytes = 32 * kMiB;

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

TEST_F(LongLineTest, ARebuildHoldsTheLongLineOnce) {
  const std::string db = db_;
  const int status = WithinMemory(
      kLineBytes * 7 / 4, [db] { Data::RemoveEntry(db, "Small"); }, "RemoveEntry", "big.txt");
  ASSERT_EQ(status, 0);
  EXPECT_EQ(ReadDatabank("big.txt"), start_.substr(9));
}

TEST_F(LongLineTest, RunningOutOfMemoryFailsNamingTheOperationAndTheFile) {
  const std::string db = db_;
  struct Case {
    const char* operation;
    size_t extra;
    std::function<void()> body;
  };
  const Case cases[] = {
      {"Set", kLineBytes / 2,
       [db] {
         std::string value = "a longer value than one";
         Data::Set(db, "Small", value);
       }},
      {"Query", kLineBytes * 3 / 2, [db] { (void)Data::Query(db, "Big"); }},
      {"CountSeries", kLineBytes / 2, [db] { (void)Data::CountSeries(db, "Big"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    EXPECT_EQ(WithinMemory(c.extra, c.body, c.operation, "big.txt"), 1);
    EXPECT_EQ(ReadDatabank("big.txt"), start_);
    for (const auto& entry : std::filesystem::directory_iterator(Host("prog")))
      EXPECT_FALSE(entry.path().string().ends_with(".new")) << entry.path() << " left behind";
  }
}

}  // namespace
