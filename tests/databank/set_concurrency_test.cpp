// Writers in several processes at once, and writers killed in the middle of
// a rebuild: no update is lost, no key stands twice, and a reader always
// finds the whole databank.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "app/modules.h"
#include "databank/paths.h"
#include "databank/query.h"
#include "databank/set.h"
#include "databank/state.h"
#include "databank/text.h"
#include "platform/clock.h"
#include "platform/state.h"
#include "tests/support/child_process.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fault_env.h"
#include "tests/support/scratch.h"

namespace {

namespace fs = std::filesystem;

// What the writers do and how their file is judged; the cases need fork.
#ifndef _WIN32
constexpr int kWriters = 4;
constexpr int kSetsPerWriter = 300;
constexpr int kOwnKeys = 4;
constexpr int kSharedKeys = 3;
constexpr const char* kHeader = "Header line without an equals sign";

struct Step {
  std::string key;
  std::string value;  // empty: RemoveEntry
};

// The writes of one writer, the same in the child that makes them and in
// the test that checks their outcome. Values of varying length make the
// writer append, write in place and rebuild in turn.
std::vector<Step> PlanOf(int writer) {
  std::mt19937 random(static_cast<unsigned>(writer) * 7919u + 1u);
  std::vector<Step> plan;
  for (int i = 0; i < kSetsPerWriter; ++i) {
    std::string value =
        "w" + std::to_string(writer) + "s" + std::to_string(i) + std::string(random() % 12, 'x');
    std::string w = std::to_string(writer);
    // New keys are few, so the file stays within one page of the host: a
    // write that crosses a page may be seen in part by a reader of any file.
    auto kind = random() % 20;
    if (kind == 0) {
      plan.push_back({"New" + w + "_" + std::to_string(i), value});
    } else if (kind <= 2) {
      plan.push_back({"Ephemeral" + w, random() % 2 ? value : ""});
    } else if (kind <= 6) {
      plan.push_back({"Shared" + std::to_string(random() % kSharedKeys), value});
    } else {
      plan.push_back({"Own" + w + "_" + std::to_string(random() % kOwnKeys), value});
    }
  }
  return plan;
}

std::string InitialContent() {
  std::string text = std::string(kHeader) + "\r\n";
  for (int w = 0; w < kWriters; ++w)
    for (int k = 0; k < kOwnKeys; ++k)
      text += "Own" + std::to_string(w) + "_" + std::to_string(k) + "=initial\r\n";
  for (int k = 0; k < kSharedKeys; ++k) text += "Shared" + std::to_string(k) + "=initial\r\n";
  return text;
}

bool IsWrittenValue(std::string_view value) {
  if (value == "initial") return true;
  size_t i = 0;
  auto digits = [&] {
    size_t from = i;
    while (i < value.size() && value[i] >= '0' && value[i] <= '9') ++i;
    return i > from;
  };
  if (value.empty() || value[i++] != 'w' || !digits()) return false;
  if (i >= value.size() || value[i++] != 's' || !digits()) return false;
  while (i < value.size() && value[i] == 'x') ++i;
  return i == value.size();
}

// What is wrong with one look at the databank, or empty. Every key of the
// starting content must stand exactly once, no key twice, every line whole.
std::string Problem(const std::string& bytes) {
  std::map<std::string, int> seen;
  size_t pos = 0;
  bool header = false;
  while (pos < bytes.size()) {
    size_t end = bytes.find("\r\n", pos);
    if (end == std::string::npos) return "a line without its end";
    std::string line = bytes.substr(pos, end - pos);
    pos = end + 2;
    if (line == kHeader) {
      header = true;
      continue;
    }
    size_t eq = line.find('=');
    if (eq == std::string::npos) return "stray line [" + line + "]";
    if (!IsWrittenValue(text::Trim(line.substr(eq + 1)))) return "broken line [" + line + "]";
    if (++seen[text::Upper(line.substr(0, eq))] > 1) return "key twice [" + line + "]";
  }
  if (!header) return "header missing";
  for (int w = 0; w < kWriters; ++w)
    for (int k = 0; k < kOwnKeys; ++k)
      if (!seen.count("OWN" + std::to_string(w) + "_" + std::to_string(k))) return "key missing";
  return "";
}

// Reads the whole file in one system call, as a reader of the family does.
bool ReadWhole(const std::string& host, std::string& bytes) {
  int fd = ::open(host.c_str(), O_RDONLY);
  if (fd < 0) return false;
  bytes.resize(1 << 16);
  ssize_t n = ::read(fd, bytes.data(), bytes.size());
  ::close(fd);
  bytes.resize(n < 0 ? 0 : static_cast<size_t>(n));
  return n >= 0;
}
#endif

class SetConcurrencyTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    Data::DataInit();
  }
};

TEST_F(SetConcurrencyTest, WritersInSeveralProcessesLoseNothingAndReadersSeeWholeFiles) {
#ifdef _WIN32
  SKIP_WITHOUT_FORK();
#else
  WriteDatabank("shared.txt", InitialContent());
  const std::string host = Host("prog/shared.txt").string();
  const std::string stop = Host("stop").string();
  const std::string report = Host("reader.txt").string();

  pid_t reader = test::StartChild([&] {
    Data::state().CachingOff = true;  // every query reads the file
    int looks = 0;
    std::string bytes;
    std::mt19937 random(5);
    while (!fs::exists(stop)) {
      std::string problem = ReadWhole(host, bytes) ? Problem(bytes) : "databank missing";
      std::string key =
          "Own" + std::to_string(random() % kWriters) + "_" + std::to_string(random() % kOwnKeys);
      if (problem.empty() && Data::Query("shared.txt", key).empty()) problem = key + " not found";
      if (!problem.empty()) {
        std::ofstream(report) << problem;
        return 1;
      }
      ++looks;
    }
    std::ofstream(report) << looks;
    return 0;
  });
  std::vector<pid_t> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.push_back(test::StartChild([w] {
      for (const Step& step : PlanOf(w)) {
        std::string value = step.value;
        if (value.empty()) {
          Data::RemoveEntry("shared.txt", step.key);
        } else {
          Data::Set("shared.txt", step.key, value);
        }
      }
      return 0;
    }));
  }
  for (pid_t writer : writers) EXPECT_EQ(test::WaitForChild(writer), 0);
  std::ofstream(stop) << "";
  ASSERT_EQ(test::WaitForChild(reader), 0) << ReadHostFile("reader.txt");
  EXPECT_GT(std::stoi(ReadHostFile("reader.txt")), 10) << "the reader barely looked";

  std::string final = ReadDatabank("shared.txt");
  EXPECT_EQ(Problem(final), "");
  std::map<std::string, std::string> stored;
  std::istringstream lines(final);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t eq = line.find('=');
    if (eq != std::string::npos) stored[line.substr(0, eq)] = text::Trim(line.substr(eq + 1));
  }
  std::map<std::string, std::set<std::string> > lastOfShared;
  for (int w = 0; w < kWriters; ++w) {
    std::map<std::string, std::string> last;
    for (const Step& step : PlanOf(w)) last[step.key] = step.value;
    for (const auto& [key, value] : last) {
      if (key.starts_with("Shared")) {
        lastOfShared[key].insert(value);
      } else if (value.empty()) {
        EXPECT_FALSE(stored.count(key)) << key;
      } else {
        EXPECT_EQ(stored[key], value) << key;
      }
    }
  }
  // A shared key holds the last value that one of its writers wrote.
  for (const auto& [key, values] : lastOfShared) EXPECT_TRUE(values.count(stored[key])) << key;
  EXPECT_FALSE(fs::exists(Host("tmp/DSP.Root..TMP")));
#endif
}

// A writer killed just before any of the calls its rebuild makes into the
// host leaves the databank wholly old or wholly new, and the next writer
// goes on at once: it removes what the dead writer left behind (its staged
// file and its swap file) without the wait a peer's swap file gets.
TEST_F(SetConcurrencyTest, AWriterKilledAnywhereInARebuildCostsNoLine) {
#ifdef _WIN32
  SKIP_WITHOUT_FORK();
#else
  const std::string before = "Colour=Red\r\n# kept\r\nSize=9\r\n";
  const std::string rebuilt = "# kept\r\nSize=9\r\nColour=A much longer value\r\n";
  // The databank is named by its full path, so its swap name has a file part.
  const std::string databank = ProgramDir() + "\\cfg.txt";
  auto rebuild = [&] {
    std::string value = "A much longer value";
    Data::Set(databank, "Colour", value);
  };
  // Each writer starts as a fresh process would.
  auto freshProcess = [&] {
    ResetAllModules();
    Data::DataInit();
  };
  // How many calls the rebuild makes, counted in a dry run.
  WriteDatabank("cfg.txt", before);
  freshProcess();
  test::FaultEnv counter(platform::CurrentEnv());
  platform::UseEnv(&counter);
  rebuild();
  platform::UseEnv(nullptr);
  ASSERT_EQ(ReadDatabank("cfg.txt"), rebuilt);
  const int calls = counter.calls();
  ASSERT_GT(calls, 10);

  int killedBeforeReplace = 0, killedAfter = 0;
  for (int k = 1; k <= calls; ++k) {
    SCOPED_TRACE("killed before call " + std::to_string(k));
    for (const auto& entry : fs::directory_iterator(Host("tmp"))) fs::remove(entry.path());
    fs::remove(Host("prog/Database_IO.log"));
    WriteDatabank("cfg.txt", before);
    freshProcess();
    pid_t writer = test::StartChild([&] {
      test::FaultEnv host(platform::CurrentEnv());
      host.before = [&](const std::string&, const std::string&) {
        if (host.calls() == k) raise(SIGKILL);
      };
      platform::UseEnv(&host);
      rebuild();
      return 0;
    });
    // A write whose time stamp the host moved on by itself needs one call
    // fewer to give the file a new one, so the last call may not come.
    const int status = test::WaitForChild(writer);
    ASSERT_TRUE(status == -SIGKILL || (status == 0 && k + 1 >= calls)) << status;
    const std::string left = ReadDatabank("cfg.txt");
    ASSERT_TRUE(left == before || left == rebuilt) << left;
    ++(left == before ? killedBeforeReplace : killedAfter);

    // The next writer, on the fake clock, must not wait for a dead writer.
    freshProcess();
    test::UseFakeClock({2024, 3, 1, 10, 0, 0, 0});
    LogsOn();
    Data::ClearCaches();
    std::string size = "a larger size";
    Data::Set(databank, "Size", size);
    std::string expected = left;
    expected.erase(expected.find("Size=9\r\n"), 8);
    EXPECT_EQ(ReadDatabank("cfg.txt"), expected + "Size=a larger size\r\n");
    EXPECT_EQ(platform::Now().second, 0) << "the next writer waited";
    for (const std::string& line : LogMessages())
      EXPECT_EQ(line.find("TIMEOUT"), std::string::npos) << line;
    EXPECT_EQ(std::distance(fs::directory_iterator(Host("tmp")), {}), 0);
    for (const auto& entry : fs::directory_iterator(Host("prog")))
      EXPECT_NE(entry.path().extension(), ".new") << entry.path();
    test::UseRealClock();
  }
  EXPECT_GT(killedBeforeReplace, 0);
  EXPECT_GT(killedAfter, 0);
#endif
}

}  // namespace
