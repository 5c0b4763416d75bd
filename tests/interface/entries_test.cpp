// Interface-file entries: the file format written and read, taking the top
// entry, the log lines, and a queue shared by several writer processes and
// one reader.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <regex>
#include <thread>
#include <vector>

#include "interface/entries.h"
#include "interface/state.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "platform/failure.h"
#include "status/entry_text.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fault_env.h"
#include "tests/support/scratch.h"
#ifdef _WIN32
#include "tests/windows/wine.h"
#endif

namespace {

constexpr const char* kHeader = "--- Entry by BXQ Default on ";

class EntriesTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    // The temporary directory and the STATUS databank are set up already, so
    // neither this process nor a child writes C:\FileLoc.
    WriteHostFile("drives/c/FileLoc",
                  "Temporary path=" + TempDir() + "\r\nSTATUS=C:\\Registry\\STATUS\r\n");
    WriteHostFile("drives/c/Registry/STATUS", "Local ID=10.1.2.3\r\n");
    File::state().InterfaceTempDir = TempDir();
  }

  std::string QueuePath() const { return ProgramDir() + "\\Q.txt"; }
  std::string Queue() const { return ReadDatabank("Q.txt"); }
  std::string BxqLog() const { return ReadHostFile("prog/BXQ_use.log"); }
  static std::string Header(const std::string& stamp) { return kHeader + stamp + "\r\n"; }
};

TEST_F(EntriesTest, ATextWithItsSourceComesBackThroughTheQueue) {
  struct Case {
    std::string source, body, sourceBack, bodyBack;
  } cases[] = {
      {"5.6.7.8", "Hello", "5.6.7.8", "Hello"},
      {" Sender ", "  two\r\nlines  ", "Sender", "two\r\nlines"},
      {"0.0.0.0", "\r\nframed\r\n", "10.1.2.3", "framed"},
      {"", "a\r\n\r\n", "10.1.2.3", "a\r\n"},
  };
  for (Case& c : cases) {
    std::string source = c.source;
    std::string name = "Q.txt";
    File::WriteEntry(name, File::PrependSource(source, c.body));
    EXPECT_EQ(name, QueuePath());
    name = "Q.txt";
    std::string entry = File::ReadEntry(name);
    File::DeleteTopEntry(name);
    text::TextPair pair = File::ParseSource(File::StripEntryText(entry));
    EXPECT_EQ(pair.first, c.sourceBack) << c.body;
    EXPECT_EQ(pair.second, c.bodyBack) << c.body;
    EXPECT_EQ(Queue(), "") << c.body;
  }
}

// A write that fails leaves no file that was not there before: not for a
// failed write of the entry, nor for a text too large for memory (made
// before the file is touched).
TEST_F(EntriesTest, AFailedWriteLeavesNoNewEmptyFile) {
  for (bool existed : {false, true}) {
    SCOPED_TRACE(existed ? "the file existed" : "the file was missing");
    if (existed) WriteHostFile("prog/Q.txt", "");
    test::FaultEnv host(platform::CurrentEnv());
    // The disk is full when the entry goes out.
    host.before = [&host](const std::string& call, const std::string& path) {
      if (call == "write" && path.ends_with("/Q.txt"))
        host.FailAt(host.calls(), platform::HostError::kNoRoom);
    };
    platform::UseEnv(&host);
    std::string name = "Q.txt";
    EXPECT_THROW(File::WriteEntry(name, "lost"), platform::Failure);
    platform::UseEnv(nullptr);
    EXPECT_EQ(HostFileExists("prog/Q.txt"), existed);
  }
}

TEST_F(EntriesTest, HeadersAndLogLinesCarryTheFractionOfTheSecondWhenThereIsOne) {
  LogsOn();
  struct Case {
    double fraction;
    std::string stamp;
  } cases[] = {{0.5, "07-05-2003 12:34:56.5"},
               {0.0, "07-05-2003 12:34:56"},
               // Held as 12:34:57 in single precision: the fraction stays
               // within the second that the time shows.
               {0.9999995, "07-05-2003 12:34:56.9960938"}};
  for (const Case& c : cases) {
    WriteDatabank("Q.txt", "");
    WriteHostFile("prog/BXQ_use.log", "");
    test::UseFakeClock({2003, 7, 5, 12, 34, 56, c.fraction});
    std::string name = "Q.txt";
    File::WriteEntry(name, "Hello\r\nworld");
    EXPECT_EQ(Queue(), Header(c.stamp) + "Hello\r\nworld\r\n");
    EXPECT_EQ(BxqLog(), c.stamp + "| Wrote down (" + QueuePath() + ", 1):\r\n " + kHeader +
                            c.stamp + "| Hello\r\nworld\r\n");

    EXPECT_EQ(File::ReadEntry(name), "Hello\r\nworld\r\n");
    File::DeleteTopEntry(name);
    std::vector<std::string> messages = LogMessages("BXQ_use.log");
    // Lines of a message after its first one carry no stamp.
    ASSERT_EQ(messages.size(), 7u);
    EXPECT_EQ(messages[3], "Read (" + QueuePath() + ", 1): [Hello");
    EXPECT_EQ(messages[4], "world");
    EXPECT_EQ(messages[5], "]");
    // The swap name holds a random part.
    std::regex deleted("Deleted top entry from " +
                       std::regex_replace(QueuePath(), std::regex(R"(\\)"), R"(\\)") +
                       R"(, 1, swap (.*)\\BXQ\.Q\.txt\.1\.[0-9A-F]+\.TMP, 2)");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(messages[6], match, deleted)) << messages[6];
    EXPECT_EQ(match[1], TempDir());
    EXPECT_EQ(Queue(), "");
  }
}

TEST_F(EntriesTest, AnyLineBeginningWithThreeDashesStartsAnEntry) {
  WriteDatabank("Q.txt", "stray\r\n--- x\r\nA\r\n---not a header\r\nB\r\n" + Header("s") + "C\r\n");
  std::string name = "Q.txt";
  EXPECT_EQ(File::ReadEntry(name), "stray\r\nA\r\n");
  File::DeleteTopEntry(name);
  EXPECT_EQ(Queue(), "---not a header\r\nB\r\n" + Header("s") + "C\r\n");
  EXPECT_EQ(File::ReadEntry(name), "B\r\n");
  File::DeleteTopEntry(name);
  EXPECT_EQ(File::ReadEntry(name), "C\r\n");
}

TEST_F(EntriesTest, TakingTheOnlyEntryLeavesAnEmptyFile) {
  LogsOn();
  for (const char* content : {"--- e\r\nA\r\nB", "no\r\nboundary\r\n"}) {
    WriteDatabank("Q.txt", content);
    std::string name = "Q.txt";
    File::DeleteTopEntry(name);
    EXPECT_TRUE(HostFileExists("prog/Q.txt")) << content;
    EXPECT_EQ(Queue(), "") << content;
  }
  // An empty file stays as it is, and nothing is read, moved or logged.
  std::string before = BxqLog();
  std::string name = "Q.txt";
  EXPECT_EQ(File::ReadEntry(name), "");
  File::DeleteTopEntry(name);
  EXPECT_EQ(BxqLog(), before);
  EXPECT_TRUE(std::filesystem::is_empty(Host("tmp")));
}

TEST_F(EntriesTest, BlankTextsOrNamesDoNothing) {
  LogsOn();
  struct Case {
    std::string name, text;
  } cases[] = {{"Q.txt", ""}, {"Q.txt", "   "}, {"  ", "Hello"}};
  for (Case& c : cases) {
    std::string name = c.name;
    File::WriteEntry(name, c.text);
    EXPECT_EQ(name, c.name);
  }
  std::string blank = " ";
  EXPECT_EQ(File::ReadEntry(blank), "");
  EXPECT_EQ(blank, " ");
  EXPECT_FALSE(HostFileExists("prog/Q.txt"));
  EXPECT_FALSE(HostFileExists("prog/BXQ_use.log"));
}

TEST_F(EntriesTest, AMissingFileCannotBeReadOrTaken) {
  std::string name = "Q.txt";
  EXPECT_THROW(File::ReadEntry(name), platform::Failure);
  name = "Q.txt";
  EXPECT_THROW(File::DeleteTopEntry(name), platform::Failure);
  EXPECT_FALSE(HostFileExists("prog/Q.txt"));
}

TEST_F(EntriesTest, WithTheLogOffNothingIsLogged) {
  std::string name = "Q.txt";
  File::WriteEntry(name, "Hello");
  EXPECT_EQ(File::ReadEntry(name), "Hello\r\n");
  File::DeleteTopEntry(name);
  EXPECT_FALSE(HostFileExists("prog/BXQ_use.log"));
}

// The log lines of the interface log, each rewrite's swap name left out.
std::vector<std::string> WithoutSwapNames(std::vector<std::string> lines) {
  static const std::regex swap(", swap [^,]*,");
  for (std::string& line : lines) line = std::regex_replace(line, swap, ", swap S,");
  return lines;
}

// Taking several entries at once reads, logs and leaves what reading and
// deleting the top entry as many times in turn does.
TEST_F(EntriesTest, TakingEntriesAtOnceIsTakingThemOneByOne) {
  const std::string e = Header("s");
  const std::string longLine(200 * 1024, 'L');
  const std::string queues[] = {
      e + "A\r\n" + e + "B\r\nB2\r\n" + e + "C\r\n",
      "stray\r\n" + e + "A\r\n---x\r\n" + e + e + "D\r\n",
      "no\r\nboundary",
      e + longLine + "\r\n" + e + longLine + "\r\n" + e + "C",
      e + "\r\n" + e + "B\r\n",
  };
  for (const std::string& queue : queues) {
    for (size_t count : {size_t{1}, size_t{2}, size_t{3}, size_t{9}, SIZE_MAX}) {
      const std::string at = queue.substr(0, 30) + " taking " + std::to_string(count);
      WriteDatabank("Q.txt", queue);
      std::filesystem::remove(Host("prog/BXQ_use.log"));
      LogsOn();
      std::vector<std::string> oneByOne;
      std::string name = "Q.txt";
      for (size_t i = 0; i < count && !Queue().empty(); ++i) {
        oneByOne.push_back(File::ReadEntry(name));
        File::DeleteTopEntry(name);
      }
      const std::string left = Queue();
      const std::vector<std::string> log = WithoutSwapNames(LogMessages("BXQ_use.log"));

      WriteDatabank("Q.txt", queue);
      std::filesystem::remove(Host("prog/BXQ_use.log"));
      name = "Q.txt";
      const std::vector<std::string> taken =
          count == SIZE_MAX ? File::TakeAllEntries(name) : File::TakeEntries(name, count);
      EXPECT_EQ(name, QueuePath()) << at;
      EXPECT_EQ(taken, oneByOne) << at;
      EXPECT_EQ(Queue(), left) << at;
      EXPECT_EQ(WithoutSwapNames(LogMessages("BXQ_use.log")), log) << at;
      EXPECT_TRUE(std::filesystem::is_empty(Host("tmp"))) << at;
    }
  }
}

TEST_F(EntriesTest, TakingNoEntriesOrFromAnEmptyFileDoesNothing) {
  LogsOn();
  WriteDatabank("Q.txt", "");
  std::string name = "Q.txt";
  EXPECT_TRUE(File::TakeAllEntries(name).empty());
  WriteDatabank("Q.txt", Header("s") + "A\r\n");
  name = "Q.txt";
  EXPECT_TRUE(File::TakeEntries(name, 0).empty());
  EXPECT_EQ(Queue(), Header("s") + "A\r\n");
  EXPECT_FALSE(HostFileExists("prog/BXQ_use.log"));
  std::filesystem::remove(Host("prog/Q.txt"));
  name = "Q.txt";
  EXPECT_THROW(File::TakeEntries(name, 1), platform::Failure);
  EXPECT_FALSE(HostFileExists("prog/Q.txt"));
}

// Writer processes append numbered messages while this process takes the top
// entry over and over: every message must come out once, and each writer's
// messages in the order written.
TEST_F(EntriesTest, ConcurrentWritersLoseAndReorderNothing) {
#ifdef _WIN32
  if (UnderWine()) GTEST_SKIP() << kWineKeepsOpenFilesNamed;
#endif
  constexpr int kWriters = 4;
  constexpr int kMessages = 150;
  WriteDatabank("Q.txt", "");
  std::atomic<int> finished{0};
  std::vector<std::string> answers(kWriters);
  std::vector<int> statuses(kWriters);
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      std::string input;
      for (int m = 0; m < kMessages; ++m)
        input += "[\"write-entry\", \"Q.txt\", \"" + std::to_string(w) + " " + std::to_string(m) +
                 "\"]\n";
      statuses[w] = RunTalvdb({"--batch"}, &answers[w], input);
      ++finished;
    });
  }
  std::map<int, std::vector<int>> taken;
  int total = 0;
  for (;;) {
    bool allWritten = finished == kWriters;
    std::string name = "Q.txt";
    std::string entry = File::ReadEntry(name);
    if (entry.empty()) {
      if (allWritten) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    File::DeleteTopEntry(name);
    int w = -1, m = -1;
    ASSERT_EQ(std::sscanf(entry.c_str(), "%d %d", &w, &m), 2) << entry;
    taken[w].push_back(m);
    ++total;
  }
  for (std::thread& t : writers) t.join();
  for (int w = 0; w < kWriters; ++w) {
    EXPECT_EQ(statuses[w], 0);
    EXPECT_EQ(answers[w].find("error"), std::string::npos) << answers[w];
    std::vector<int> expected(kMessages);
    for (int m = 0; m < kMessages; ++m) expected[m] = m;
    EXPECT_EQ(taken[w], expected) << "writer " << w;
  }
  EXPECT_EQ(total, kWriters * kMessages);
  EXPECT_EQ(Queue(), "");
  // No swap file and no half-written file is left behind.
  EXPECT_TRUE(std::filesystem::is_empty(Host("tmp")));
  for (const auto& file : std::filesystem::directory_iterator(Host("prog")))
    EXPECT_NE(file.path().extension(), ".new") << file.path();
}

}  // namespace
