// Writers killed for real (SIGKILL) in the middle of their work: at the first
// byte and at random moments of 10 MB appends, in-place writes and rebuilds,
// and 200 times among two busy writers. No value is ever torn, no write that
// finished is lost, and what the dead leave behind is gone once the next
// writer has been at work.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "app/declarations.h"
#include "app/modules.h"
#include "databank/paths.h"
#include "databank/query.h"
#include "databank/serial.h"
#include "databank/set.h"
#include "databank/state.h"
#include "interface/state.h"
#include "platform/env.h"
#include "platform/state.h"
#include "status/state.h"
#include "tests/support/child_process.h"
#include "tests/support/fault_env.h"
#include "tests/support/scratch.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kBig = 10 * 1024 * 1024;

// A process of its own, with the modules as a new program has them.
template <class Body>
pid_t Child(Body body) {
  return test::StartChild(body, true);
}

class KillTest : public ScratchTest {
 protected:
  std::string Db() const { return ProgramDir() + "\\cfg.txt"; }

  // No file that a writer leaves behind when it dies stays after a writer
  // of this system has rewritten the databank.
  void NothingLeftBehind() {
    pid_t next = Child([this] {
      Data::RemoveEntry(Db(), "Unused");
      return 0;
    });
    ASSERT_EQ(test::WaitForChild(next), 0);
    for (const char* folder : {"prog", "tmp"}) {
      for (const auto& entry : fs::directory_iterator(Host(folder))) {
        std::string name = entry.path().filename().string();
        EXPECT_FALSE(name.ends_with(".new") || name.ends_with(".former") ||
                     name.starts_with("DSP."))
            << folder << "/" << name << " left behind";
      }
    }
  }
};

TEST_F(KillTest, TenMegabyteWritesAreWholeWhereverTheWriterIsKilled) {
  const std::string keep = "Keep=1\r\n";
  struct Method {
    const char* name;
    std::string before;
    std::string value;
  };
  const Method methods[] = {
      {"append", "Header=x\r\n" + keep, std::string(kBig, 'a')},
      {"in place", "Big=" + std::string(kBig, 'a') + "\r\n" + keep, std::string(kBig, 'b')},
      {"rebuild", "Big=" + std::string(kBig, 'a') + "\r\n" + keep, std::string(kBig + 10, 'c')},
  };
  std::mt19937 random(3);
  for (const Method& m : methods) {
    SCOPED_TRACE(m.name);
    auto write = [&] {
      std::string value = m.value;
      Data::Set(Db(), "Big", value);
      return 0;
    };
    // The file as the write leaves it, and how long the write takes.
    WriteDatabank("cfg.txt", m.before);
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(test::WaitForChild(Child(write)), 0);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::string after = ReadDatabank("cfg.txt");
    ASSERT_NE(after, m.before);

    // Killed at its first byte: just before its first write.
    WriteDatabank("cfg.txt", m.before);
    pid_t writer = Child([&] {
      test::FaultEnv host(platform::CurrentEnv());
      host.before = [](const std::string& call, const std::string& path) {
        if (call == "write" && path.find("cfg.txt") != std::string::npos) raise(SIGKILL);
      };
      platform::UseEnv(&host);
      return write();
    });
    EXPECT_EQ(test::WaitForChild(writer), -SIGKILL);
    std::string left = ReadDatabank("cfg.txt");
    EXPECT_TRUE(left == m.before || left == after) << "torn at the first byte";

    // Killed at random moments while it writes.
    int old = 0, whole = 0;
    for (int round = 0; round < 12; ++round) {
      WriteDatabank("cfg.txt", m.before);
      writer = Child(write);
      const double share = static_cast<double>(random() % 100) / 100.0;
      std::this_thread::sleep_for(std::chrono::duration<double>(seconds * share));
      kill(writer, SIGKILL);
      test::WaitForChild(writer);
      left = ReadDatabank("cfg.txt");
      EXPECT_TRUE(left == m.before || left == after) << "torn at round " << round;
      ++(left == m.before ? old : whole);
    }
    std::printf("%s: %.0f ms a write; 12 random kills left it old %d times, new %d times\n", m.name,
                seconds * 1000, old, whole);
    NothingLeftBehind();
  }
}

// The members of the series S in the databank's bytes, as a query reads
// them (the first line of a key counts), and whether the line Keep=1 stayed.
std::vector<std::string> MembersOf(const std::string& bytes, bool& kept) {
  std::map<std::string, std::string> first;
  std::istringstream lines(bytes);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t eq = line.find('=');
    if (eq != std::string::npos) first.emplace(line.substr(0, eq), line.substr(eq + 1));
  }
  kept = first.count("Keep") && first["Keep"] == "1";
  std::vector<std::string> members;
  for (int n = 1; first.count("S" + std::to_string(n)); ++n)
    members.push_back(first["S" + std::to_string(n)]);
  return members;
}

// RemoveSerial moves the last member into the gap and removes it; killed at
// random moments it leaves the old series or the new one, never the last
// member twice or a member lost, whichever way the move is written.
TEST_F(KillTest, RemoveSerialKilledAnywhereLeavesTheOldSeriesOrTheNew) {
  constexpr int kRounds = 100;
  const std::string moves[] = {"v6", "a sixth value too long for the gap"};
  std::mt19937 random(5);
  for (const std::string& last : moves) {
    SCOPED_TRACE(last);
    const std::vector<std::string> before = {"v1", "v2", "v3", "v4", "v5", last};
    const std::vector<std::string> after = {"v1", last, "v3", "v4", "v5"};
    std::string bytes;
    for (size_t n = 0; n < before.size(); ++n)
      bytes += "S" + std::to_string(n + 1) + "=" + before[n] + "\r\n";
    bytes += "Keep=1\r\n";
    auto remove = [this] {
      Data::RemoveSerial(Db(), "S", "v2");
      return 0;
    };
    WriteDatabank("cfg.txt", bytes);
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(test::WaitForChild(Child(remove)), 0);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    int old = 0, fresh = 0;
    for (int round = 0; round < kRounds; ++round) {
      WriteDatabank("cfg.txt", bytes);
      pid_t writer = Child(remove);
      const double share = static_cast<double>(random() % 120) / 100.0;
      std::this_thread::sleep_for(std::chrono::duration<double>(seconds * share));
      kill(writer, SIGKILL);
      test::WaitForChild(writer);
      bool kept = false;
      const std::vector<std::string> members = MembersOf(ReadDatabank("cfg.txt"), kept);
      EXPECT_TRUE(kept) << "round " << round;
      if (members == before) {
        ++old;
      } else if (members == after) {
        ++fresh;
      } else {
        std::string list;
        for (const std::string& m : members) list += m + " ";
        ADD_FAILURE() << "round " << round << " left the series " << list;
      }
    }
    std::printf("RemoveSerial, %.1f ms: %d random kills left the old series %d times, the new %d\n",
                seconds * 1000, kRounds, old, fresh);
    NothingLeftBehind();
  }
}

// Two writers each set and remove keys of their own and append to a shared
// series; one of them is killed 200 times at random moments and started
// again. Each keeps a journal of what it starts and what it finished.
TEST_F(KillTest, TwoHundredKillsAmongTwoBusyWritersLoseNothing) {
  constexpr int kWriters = 2;
  constexpr int kKeys = 6;
  constexpr int kKills = 200;
  WriteDatabank("cfg.txt", "Header=shared by two writers\r\n");
  const std::string stop = Host("stop").string();
  auto journalOf = [this](int w) { return Host("journal" + std::to_string(w)).string(); };

  auto start = [&](int w, int incarnation) {
    return Child([&, w, incarnation] {
      int journal = ::open(journalOf(w).c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
      auto note = [journal](const std::string& line) {
        std::string text = line + "\n";
        return ::write(journal, text.data(), text.size()) == static_cast<ssize_t>(text.size());
      };
      std::mt19937 random(static_cast<unsigned>(w * 1000 + incarnation));
      for (int seq = 0; !fs::exists(stop); ++seq) {
        std::string value =
            "w" + std::to_string(w) + "i" + std::to_string(incarnation) + "s" + std::to_string(seq);
        value.append(random() % 8 == 0 ? 5000 : random() % 40, 'x');
        std::string key = "W" + std::to_string(w) + "K" + std::to_string(random() % kKeys);
        switch (random() % 4) {
          case 0:
            note("start " + key + " ");
            Data::RemoveEntry(Db(), key);
            note("done " + key + " ");
            break;
          case 1:
            note("start Item " + value);
            Data::AppendSerial(Db(), "Item", value);
            note("done Item " + value);
            break;
          default: {
            // Set pads a value it writes in place; the journal keeps it as given.
            std::string written = value;
            note("start " + key + " " + value);
            Data::Set(Db(), key, written);
            note("done " + key + " " + value);
          }
        }
      }
      return 0;
    });
  };

  pid_t writers[kWriters];
  int incarnations[kWriters] = {};
  for (int w = 0; w < kWriters; ++w) writers[w] = start(w, 0);
  std::mt19937 random(17);
  for (int k = 0; k < kKills; ++k) {
    std::this_thread::sleep_for(std::chrono::microseconds(2000 + random() % 20000));
    int w = static_cast<int>(random() % kWriters);
    kill(writers[w], SIGKILL);
    test::WaitForChild(writers[w]);
    writers[w] = start(w, ++incarnations[w]);
  }
  std::ofstream(stop) << "";
  for (pid_t writer : writers) EXPECT_EQ(test::WaitForChild(writer), 0);

  // What each key and the series may hold: the value of the last write that
  // finished, or of one started after it that a kill cut short.
  std::map<std::string, std::set<std::string>> allowed;
  std::set<std::string> appended, maybeAppended;
  for (int w = 0; w < kWriters; ++w) {
    std::ifstream in(journalOf(w));
    std::string line;
    while (std::getline(in, line)) {
      if (in.eof()) break;  // a line the kill cut: its write had not begun
      std::istringstream words(line);
      std::string what, key, value;
      words >> what >> key;
      std::getline(words, value);
      if (!value.empty() && value.front() == ' ') value.erase(0, 1);
      if (key == "Item") {
        (what == "done" ? appended : maybeAppended).insert(value);
      } else if (what == "done") {
        allowed[key] = {value};
      } else {
        if (!allowed.count(key)) allowed[key] = {""};  // not written yet
        allowed[key].insert(value);
      }
    }
  }
  ResetAllModules();
  Data::state().CachingOff = true;
  int keysChecked = 0;
  for (const auto& [key, values] : allowed) {
    std::string got = Data::Query(Db(), key);
    std::string list;
    for (const std::string& v : values) list += "[" + v.substr(0, 20) + "] ";
    EXPECT_TRUE(values.count(got)) << key << " holds [" << got.substr(0, 40) << "], not " << list;
    ++keysChecked;
  }
  std::map<std::string, int> members;
  const int count = Data::CountSeries(Db(), "Item") - 1;
  for (int n = 1; n <= count; ++n) ++members[Data::Query(Db(), "Item" + std::to_string(n))];
  for (const std::string& value : appended) EXPECT_EQ(members[value], 1) << value << " appended";
  for (const auto& [value, times] : members) {
    EXPECT_EQ(times, 1) << value;
    EXPECT_TRUE(appended.count(value) || maybeAppended.count(value)) << value << " never appended";
  }
  std::printf("%d kills: %d keys and %d series members checked, %zu appends finished\n", kKills,
              keysChecked, count, appended.size());
  NothingLeftBehind();
}

}  // namespace
