// A databank with one very long line: scans and rebuilds pass over or copy
// the line without holding it, and an operation that must hold it and runs
// out of memory fails like any other failure, naming the operation and the
// file, and changes nothing. Memory is limited in a child process, above
// what the child already holds.
#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "databank/lines.h"
#include "databank/paths.h"
#include "databank/query.h"
#include "databank/serial.h"
#include "databank/set.h"
#include "databank/state.h"
#include "interface/entries.h"
#include "interface/state.h"
#include "platform/failure.h"
#include "status/compaction.h"
#include "status/location.h"
#include "tests/support/child_process.h"
#include "tests/support/scratch.h"

namespace {

constexpr size_t kMiB = size_t{1024} * 1024;
constexpr size_t kLineBytes = size_t{32} * kMiB;

// A field of /proc/self/status in bytes, such as "VmData:".
size_t StatusBytes(std::string_view field) {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word)
    if (word == field) {
      size_t kib = 0;
      status >> kib;
      return kib * 1024;
    }
  return 0;
}

// What WithinMemory's child ends with.
enum Outcome : int {
  kAnswered = 0,         // the body succeeded and its answer was right
  kFailedNaming = 1,     // a failure that names operation and file
  kOtherFailure = 2,     // any other failure
  kNoLimit = 3,          // the limit could not be set
  kWrongAnswer = 4,      // the body succeeded with a wrong answer
  kLimitDidNotHold = 5,  // the child could take more memory than allowed
};

// AddressSanitizer's allocator maps room of its own, beside the C library's,
// which no limit on the child's memory bounds as the program's would be: a
// build with it checks the answers, and the normal build the memory.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoryCanBeLimited = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kMemoryCanBeLimited = false;
#else
constexpr bool kMemoryCanBeLimited = true;
#endif
#else
constexpr bool kMemoryCanBeLimited = true;
#endif

// Runs body in a child that may take at most extra bytes of memory beyond
// what it holds already. The limit is on the memory a process may write
// (RLIMIT_DATA), which counts every way the allocator gains memory: the
// address space alone (RLIMIT_AS) leaves out the room that the allocator's
// other arenas, left by threads that ended before the fork, have reserved
// already, and an allocation that fails in the main arena is retried there.
// Free memory the allocator keeps is handed back first, and the child proves
// that the limit holds before the body runs.
Outcome WithinMemory(size_t extra, const std::function<bool()>& body, const std::string& operation,
                     const std::string& file) {
  const pid_t child = test::StartChild([&] {
    if (kMemoryCanBeLimited) {
      malloc_trim(0);
      const rlimit limit{StatusBytes("VmData:") + extra, RLIM_INFINITY};
      if (setrlimit(RLIMIT_DATA, &limit) != 0) return kNoLimit;
      // A MiB more than allowed must be refused (the allocator's own free
      // memory and the reading of VmData take some KiB). Called through a
      // pointer the compiler cannot see through, so the call is not left out.
      void* (*volatile allocate)(size_t) = std::malloc;
      if (void* probe = allocate(extra + kMiB)) {
        std::free(probe);
        return kLimitDidNotHold;
      }
    }
    try {
      return body() ? kAnswered : kWrongAnswer;
    } catch (const platform::Failure& failure) {
      const std::string message = failure.what();
      return message.find(operation) != std::string::npos && message.find(file) != std::string::npos
                 ? kFailedNaming
                 : kOtherFailure;
    } catch (...) {
      return kOtherFailure;
    }
  });
  return static_cast<Outcome>(test::WaitForChild(child));
}

// Files are given by their shape, with "<long>" standing for the long
// value: a table of them costs the test no more memory than one.
class LongLineTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    Data::DataInit();
    db_ = ProgramDir() + "\\big.txt";
    queue_ = ProgramDir() + "\\queue.txt";
    File::state().InterfaceTempDir = TempDir();
    // A thread that allocated and ended, as one of an earlier test may have:
    // the allocator keeps its arena, whose reserved room a child could use.
    std::thread([] {
      void* (*volatile allocate)(size_t) = std::malloc;
      std::free(allocate(64));
    }).join();
  }

  static std::string Shaped(std::string_view shape) {
    const std::string_view mark = "<long>";
    const size_t at = shape.find(mark);
    if (at == std::string_view::npos) return std::string(shape);
    std::string bytes(shape.substr(0, at));
    bytes.append(kLineBytes, 'x');
    bytes.append(shape.substr(at + mark.size()));
    return bytes;
  }

  std::string db_, queue_;
};

constexpr std::string_view kBank = "Small=1\r\nBig=<long>\r\nLast=2\r\n";
constexpr std::string_view kBankWithoutSmall = "Big=<long>\r\nLast=2\r\n";
constexpr std::string_view kQueue = "--- one\r\nfirst\r\n---<long>\r\nsecond\r\n";

struct Case {
  const char* operation;
  std::string file;            // under the scratch folder
  std::string_view before;     // the file's shape
  std::function<bool()> body;  // whether the answer is right
  std::string after;           // the shape of the file the operation leaves
};

// Each operation runs in a child that may take only an eighth of the line
// beyond what it holds already, and must answer as without the limit.
TEST_F(LongLineTest, ScansAndRebuildsPassALongLineInBoundedMemory) {
  const std::string db = db_, queue = queue_;
  const std::string bank(kBank), withoutSmall(kBankWithoutSmall);
  const Case cases[] = {
      {"Query", "prog/big.txt", kBank, [db] { return Data::Query(db, "Last") == "2"; }, bank},
      {"CountSeries", "prog/big.txt", kBank, [db] { return Data::CountSeries(db, "Item") == 1; },
       bank},
      {"LineCount", "prog/big.txt", kBank, [db] { return Data::LineCount(db) == 3; }, bank},
      {"QueryByLineNumber", "prog/big.txt", kBank,
       [db] { return Data::QueryByLineNumber(db, 3).second == "2"; }, bank},
      // The long value holds the text: only its key is the answer.
      {"FindEntry", "prog/big.txt", kBank, [db] { return Data::FindEntry(db, "XXX") == "Big"; },
       bank},
      {"FindEntry of a text nowhere", "prog/big.txt", kBank,
       [db] { return Data::FindEntry(db, "xy").empty(); }, bank},
      {"FindSerial", "prog/big.txt", kBank,
       [db] { return Data::FindSerial(db, "", "2") == "Last"; }, bank},
      {"RemoveEntry", "prog/big.txt", kBank,
       [db] {
         Data::RemoveEntry(db, "Small");
         return true;
       },
       withoutSmall},
      {"Set that rebuilds", "prog/big.txt", kBank,
       [db] {
         std::string value = "a longer value than one";
         Data::Set(db, "Small", value);
         return true;
       },
       withoutSmall + "Small=a longer value than one\r\n"},
      {"RemoveAllSerials", "prog/big.txt", kBank,
       [db] {
         Data::RemoveAllSerials(db, "Sma");
         return true;
       },
       withoutSmall},
      {"RemoveSerial", "prog/big.txt", "Item1=a\r\nItem2=b\r\nBig=<long>\r\n",
       [db] {
         Data::RemoveSerial(db, "Item", "a");
         return true;
       },
       "Item1=b\r\nBig=<long>\r\n"},
      {"ReadEntry", "prog/queue.txt", kQueue,
       [queue] {
         std::string name = queue;
         return File::ReadEntry(name) == "first\r\n";
       },
       std::string(kQueue)},
      {"DeleteTopEntry", "prog/queue.txt", kQueue,
       [queue] {
         std::string name = queue;
         File::DeleteTopEntry(name);
         return true;
       },
       "---<long>\r\nsecond\r\n"},
      {"CompactStatusDatabank", "tmp/STATUS", "A=1\r\nBig=  <long>  \r\nA=2\r\n",
       [] {
         STATUS::LocateStatusDatabank();
         return STATUS::CompactStatusDatabank().rebuilt;
       },
       "A=1\r\nBig=<long>\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    WriteHostFile(c.file, Shaped(c.before));
    const std::string name = std::filesystem::path(c.file).filename().string();
    EXPECT_EQ(WithinMemory(
                  kLineBytes / 8,
                  [&c] {
                    Data::state().CachingOff = true;
                    return c.body();
                  },
                  c.operation, name),
              kAnswered);
    EXPECT_TRUE(ReadHostFile(c.file) == Shaped(c.after)) << "the file is not as it should be";
  }
}

// The long line's own value is what these operations must hold: without the
// memory for it, each fails like any other failure.
TEST_F(LongLineTest, RunningOutOfMemoryFailsNamingTheOperationAndTheFile) {
  if (!kMemoryCanBeLimited)
    GTEST_SKIP() << "AddressSanitizer's allocator does not run out of memory under a limit";
  const std::string db = db_, queue = queue_;
  const Case cases[] = {
      {"Query", "prog/big.txt", kBank,
       [db] {
         (void)Data::Query(db, "Big");
         return true;
       },
       std::string(kBank)},
      {"QueryByLineNumber", "prog/big.txt", kBank,
       [db] {
         (void)Data::QueryByLineNumber(db, 2);
         return true;
       },
       std::string(kBank)},
      {"ReadEntry", "prog/queue.txt", "--- one\r\n<long>\r\n",
       [queue] {
         std::string name = queue;
         (void)File::ReadEntry(name);
         return true;
       },
       "--- one\r\n<long>\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    WriteHostFile(c.file, Shaped(c.before));
    const std::string name = std::filesystem::path(c.file).filename().string();
    EXPECT_EQ(WithinMemory(kLineBytes / 2, c.body, c.operation, name), kFailedNaming);
    EXPECT_TRUE(ReadHostFile(c.file) == Shaped(c.after)) << "the file changed";
  }
}

}  // namespace
