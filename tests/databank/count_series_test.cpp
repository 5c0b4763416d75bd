// CountSeries reads the databank once and answers exactly as one query per
// member, member after member: the same count, the same log lines in the
// same order, the same state of every cache ring, the same file afterwards
// and the same failures. Shown on many generated databanks and cache states
// against the count by queries (tests/support/member_count.h).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>

#include "databank/caches.h"
#include "databank/paths.h"
#include "databank/query.h"
#include "databank/series_lines.h"
#include "databank/state.h"
#include "databank/text.h"
#include "platform/failure.h"
#include "platform/warnings.h"
#include "tests/support/fake_clock.h"
#include "tests/support/host_tools.h"
#include "tests/support/member_count.h"
#include "tests/support/scratch.h"

namespace {

namespace fs = std::filesystem;

// What a count leaves behind, with signatures named by what they are.
struct Outcome {
  std::string result;  // the count, or the failure's message
  std::vector<std::string> log;
  std::vector<std::string> caches;
  std::vector<std::string> files;  // every file of the program's and temporary folders
  bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& o, std::ostream* os) {
  *os << "result " << o.result << "\nlog:\n";
  for (const auto& line : o.log) *os << "  " << line << "\n";
  *os << "caches:\n";
  for (const auto& line : o.caches) *os << "  " << line << "\n";
  *os << "files:\n";
  for (const auto& line : o.files) *os << "  " << line << "\n";
}

const Data::FileSignature kOtherSignature{1, 2, 3, 4};

class World;

class CountSeriesTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    Data::DataInit();
    Data::ClearCaches();
    started_ = Data::state();
  }

  // Everything back to the moment after start-up, with nothing in the
  // program's and temporary folders.
  void Restart() {
    for (const char* folder : {"prog", "tmp"}) {
      std::error_code ignored;
      for (const auto& entry : fs::directory_iterator(Host(folder))) {
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(entry.path());
      }
    }
    Data::state() = started_;
    // Both counts stamp their log lines alike, as the log may be the very
    // databank counted; both find the files older than their step of times,
    // so the caches trust the same looks in both.
    test::UseFakeClock({2024, 3, 1, 10, 0, 0, 0.25});
    test::AdvanceFakeClock(5);
  }

  std::string Path(const std::string& name) const { return ProgramDir() + "\\" + name; }

  // Names a signature by what it is: the counted file's as set up, another
  // one of a slot, none, or otherwise by its order of appearance.
  std::string Label(const Data::FileSignature& signature) {
    if (signature == Data::FileSignature{}) return "none";
    if (signature == arranged_) return "file";
    if (signature == kOtherSignature) return "other";
    auto [at, fresh] = seen_.emplace(signature.Text(), seen_.size() + 1);
    return "#" + std::to_string(at->second);
  }

  Outcome Capture(const std::string& result) {
    Outcome o;
    o.result = result;
    o.log = LogMessages();
    seen_.clear();
    const Data::Caches& c = Data::state().caches;
    auto values = [&](const char* ring, const Data::Ring<Data::ValueSlot>& r) {
      o.caches.push_back(std::string(ring) + " index " + std::to_string(r.index));
      for (const auto& slot : r.slots) {
        o.caches.push_back("[" + slot.databank + "] " + Label(slot.signature) + " [" + slot.key +
                           "]=[" + slot.value + "]");
      }
    };
    values("write", c.write);
    values("read", c.read);
    o.caches.push_back("series index " + std::to_string(c.seriesCount.index));
    for (const auto& slot : c.seriesCount.slots) {
      o.caches.push_back("[" + slot.databank + "] " + Label(slot.signature) + " [" + slot.prefix +
                         "]=" + std::to_string(slot.count));
    }
    const Data::State& s = Data::state();
    o.caches.push_back("resolved [" + s.LastResolvedName + "] [" + s.LastResolvedPath + "]");
    for (const char* folder : {"prog", "tmp"}) {
      for (const auto& entry : fs::recursive_directory_iterator(Host(folder))) {
        std::string name = fs::relative(entry.path(), root_).string();
        if (entry.is_regular_file() && entry.path().filename() != "Database_IO.log")
          name += " [" + ReadHostFile(fs::relative(entry.path(), root_).string()) + "]";
        o.files.push_back(name);
      }
    }
    std::sort(o.files.begin(), o.files.end());
    return o;
  }

  template <class Counter>
  Outcome Run(const std::string& databank, const std::string& prefix, Counter count) {
    std::string result;
    try {
      result = std::to_string(count(databank, prefix));
    } catch (const platform::Failure& failure) {
      result = std::string("failed: ") + failure.what();
    }
    return Capture(result);
  }

  friend class World;
  Data::State started_;
  Data::FileSignature arranged_;
  std::map<std::string, size_t> seen_;
};

// A databank, a prefix and the caches and switches around one count, made
// from a seed so that the same world can be made twice.
class World {
 public:
  World(CountSeriesTest& test, uint32_t seed) : t_(test), random_(seed) {}

  // Sets the world up; returns the databank name to count and the prefix.
  std::pair<std::string, std::string> Arrange(Data::FileSignature& arranged) {
    Data::State& s = Data::state();
    static const char* const kPrefixes[] = {"Text",      "Text",    "Text",  "text",  " Text",
                                            "Text ",     "",        "  ",    "Te=xt", "A",
                                            "\xE9t\xE9", "Step 1-", "Text\r"};
    std::string prefix = kPrefixes[Pick(std::size(kPrefixes))];
    start_ = prefix.substr(std::min(prefix.find_first_not_of(' '), prefix.size()));
    std::string name = "s.txt", host = "s.txt";
    const int kind = Pick(100);
    if (kind < 5) {
      name = host = " s.txt ";
    } else if (kind < 10) {
      name = "S.TXT";
    } else if (kind < 14) {
      name = host = "missing.txt";
    } else if (kind < 17) {
      name = host = "";
    } else if (kind < 20) {
      name = host = "dir";
    } else if (kind < 25) {
      name = host = "Database_IO.log";
    }
    s.CachingOff = Pick(10) == 0;
    s.WriteCachingOff = Pick(7) == 0;
    s.DatabankLogOn = kind >= 20 && kind < 25 ? Pick(5) != 0 : Pick(5) < 3;
    if (name == "dir") {
      t_.WriteHostFile("prog/dir/inner", "");
    } else if (!name.empty() && name != "missing.txt") {
      t_.WriteHostFile("prog/" + host, Pick(20) == 0 ? "" : Bytes());
    }
    const std::string path = name.empty() ? "" : t_.Path(name);
    arranged = fs::exists(t_.Host("prog/" + host)) && !host.empty() && host != "dir"
                   ? Data::TakeFileSignature(t_.Path(host))
                   : Data::FileSignature{};
    // Faults: a log that cannot be written, a temporary folder where no
    // swap file can be made (a removal fails), a file that cannot be read.
    if (s.DatabankLogOn && host != "Database_IO.log" && Pick(25) == 0)
      fs::create_directories(t_.Host("prog/Database_IO.log"));
    if (Pick(25) == 0) {
      t_.WriteHostFile("tmp/plain", "");
      s.TempDir = t_.TempDir() + "\\plain";
    }
    if (test::ModesBindThisUser() && Pick(30) == 0 && fs::exists(t_.Host("prog/s.txt")))
      fs::permissions(t_.Host("prog/s.txt"), fs::perms::none);
    Caches(path, name, prefix, arranged);
    return {name, prefix};
  }

 private:
  int Pick(size_t n) {
    return std::uniform_int_distribution<int>(0, static_cast<int>(n) - 1)(random_);
  }

  // The prefix as a line of the file may spell it.
  std::string Spelled() {
    std::string spelled = start_;
    const int how = Pick(4);
    for (char& c : spelled) {
      if (how == 0 || (how == 1 && Pick(2) == 0)) c = text::UpperChar(c);
    }
    if (how == 3) spelled = std::string(static_cast<size_t>(Pick(3)), ' ') + spelled;
    return spelled;
  }

  std::string Value() {
    static const char* const kValues[] = {"", "  ", "a", " b c ", "=", "x=y", "long value here"};
    return kValues[Pick(std::size(kValues))];
  }

  std::string Line(int& next) {
    const int kind = Pick(100);
    if (kind < 55) {
      int n = Pick(5) == 0 ? 1 + Pick(12) : next++;
      std::string digits = std::to_string(n);
      const int odd = Pick(25);
      if (odd == 0) digits = "0" + digits;
      if (odd == 1) digits = "0";
      if (odd == 2) digits = "99999999999";
      if (odd == 3) digits = "2147483648";
      std::string spaces(static_cast<size_t>(Pick(3) == 0 ? Pick(3) : 0), ' ');
      return Spelled() + digits + spaces + "=" + spaces + Value();
    }
    static const char* const kOthers[] = {"",
                                          "Other=1",
                                          "=x",
                                          "Text",
                                          "Text1",
                                          "xText1=y",
                                          "Text1x=y",
                                          "Text 1=y",
                                          "Textual=1",
                                          "Text-1=y",
                                          "1=one",
                                          "Text+1=y",
                                          "TEXT1 2=y",
                                          "  =  ",
                                          "\xC9T\xC9"
                                          "1=e"};
    return kOthers[Pick(std::size(kOthers))];
  }

  std::string Bytes() {
    static const char* const kEnds[] = {"\r\n", "\r\n", "\r\n", "\n", "\r"};
    std::string bytes;
    int next = 1;
    const int lines = Pick(16);
    // Now and then a file too large to be read whole, so it is read line by
    // line, or one of some KiB, whose whole read marks its lines a few KiB
    // at a time.
    const int fill = Pick(40);
    const size_t fillTo = fill == 0   ? Data::kMostWholeReadBytes + 1
                          : fill == 1 ? 4096 + static_cast<size_t>(Pick(8192))
                                      : 0;
    const int fillAt = fillTo > 0 ? Pick(static_cast<size_t>(lines) + 1) : -1;
    // Now and then a long series, its numbers past 9 and 99, now and then
    // broken or spelled otherwise.
    const int longAt = Pick(10) != 0 ? -1 : Pick(2) == 0 ? 0 : Pick(static_cast<size_t>(lines) + 1);
    for (int i = 0; i < lines; ++i) {
      if (i == fillAt) Fill(bytes, fillTo);
      if (i == longAt) LongSeries(bytes, next);
      bytes += Line(next);
      if (i + 1 < lines || Pick(3) != 0) bytes += kEnds[Pick(std::size(kEnds))];
    }
    if (fillAt == lines) Fill(bytes, fillTo);
    return bytes;
  }

  void LongSeries(std::string& bytes, int& next) {
    const std::string spelled = Spelled();
    for (int stop = next + 90 + Pick(40); next < stop; ++next) {
      const int odd = Pick(150);
      if (odd == 0) continue;  // a member missing
      std::string key = odd == 1 ? Spelled() : spelled;
      bytes +=
          key + std::to_string(odd == 2 ? next - 1 : next) + "=" + (odd == 3 ? "" : "v") + "\r\n";
    }
  }

  // Lines of no member, until the file holds at least `to` bytes.
  static void Fill(std::string& bytes, size_t to) {
    char line[64];
    for (int n = 0; bytes.size() < to; ++n) {
      std::snprintf(line, sizeof line, "Filler%07d=some value\r\n", n);
      bytes += line;
    }
  }

  void Caches(const std::string& path, const std::string& name, const std::string& prefix,
              const Data::FileSignature& arranged) {
    Data::Caches& c = Data::state().caches;
    const std::string trimmedPath(text::TrimView(path));
    for (auto* ring : {&c.write, &c.read}) {
      ring->index = static_cast<uint8_t>(Pick(3));
      for (Data::ValueSlot& slot : ring->slots) {
        if (Pick(3) != 0) continue;
        const int databank = Pick(10);
        slot.databank = databank < 7 ? trimmedPath : databank < 8 ? " " + path + " " : "C:\\x";
        std::string key = start_ + std::to_string(1 + Pick(8));
        const int spelling = Pick(10);
        if (spelling == 0) key = " " + key + " ";
        if (spelling == 1) key = text::Upper(key);
        if (spelling == 2) key = "Other";
        slot.key = key;
        slot.value = Value();
        slot.signature = Pick(4) != 0 ? arranged : kOtherSignature;
      }
    }
    c.seriesCount.index = static_cast<uint8_t>(Pick(3));
    for (Data::SeriesCountSlot& slot : c.seriesCount.slots) {
      if (Pick(4) != 0) continue;
      slot.databank = Pick(4) != 0 ? name : "other.txt";
      slot.prefix = Pick(4) != 0 ? prefix : "Other";
      slot.signature = Pick(3) != 0 ? arranged : kOtherSignature;
      slot.count = 1 + Pick(9);
    }
  }

  CountSeriesTest& t_;
  std::mt19937 random_;
  std::string start_;  // the prefix without the spaces at its start
};

TEST_F(CountSeriesTest, AnswersAsOneQueryPerMemberOnGeneratedDatabanks) {
  for (uint32_t seed = 0; seed < 2000; ++seed) {
    Restart();
    auto [name, prefix] = World(*this, seed).Arrange(arranged_);
    Outcome byQueries = Run(name, prefix, Data::CountSeriesByQueries);
    Restart();
    World(*this, seed).Arrange(arranged_);
    Outcome once = Run(name, prefix, Data::CountSeries);
    ASSERT_EQ(once, byQueries) << "seed " << seed << ", databank [" << name << "], prefix ["
                               << prefix << "]";
  }
}

struct Expected {
  const char* file;
  const char* prefix;
  int32_t count;
};

TEST_F(CountSeriesTest, CountsTheUnbrokenSeriesOfFirstLines) {
  const Expected cases[] = {
      {"Text1=a\r\nText2=b\r\nText3=c\r\nText5=e\r\n", "Text", 4},
      {"Text3=c\r\ntext2=b\r\nTEXT1=a", "Text", 4},     // any order, any case
      {"Text1=a\r\nText2=\r\nText2=b\r\n", "Text", 2},  // the first line of a member counts
      {"Text1=a\nText01=b\rText2 = b\r\n", "Text", 3},  // no leading zeros
      {" Text1 = a \r\n", " Text", 2},                  // spaces around the key
      {"1=a\r\n2=b\r\n", "", 3},                        // no prefix
      {"Te=xt1=a\r\n", "Te=xt", 1},                     // a key holding "=" is never found
      {"Other=1\r\n", "Text", 1},
  };
  for (const Expected& c : cases) {
    Restart();
    WriteDatabank("s.txt", c.file);
    EXPECT_EQ(Data::CountSeries("s.txt", c.prefix), c.count) << c.file;
  }
}

TEST_F(CountSeriesTest, LogsOneQueryLinePerMemberAndTakesCachedAnswers) {
  test::UseClockAhead();
  WriteDatabank("s.txt", "Text1=a\r\nText2=b\r\nText3=c\r\nText4=\r\n");
  LogsOn();
  EXPECT_EQ(Data::Query("s.txt", "Text2"), "b");
  EXPECT_EQ(Data::CountSeries("s.txt", "Text"), 4);
  std::vector<std::string> queries;
  for (const std::string& line : LogMessages())
    if (line.find(" Query [") != std::string::npos || line.find("RemoveEntry") != std::string::npos)
      queries.push_back(line);
  EXPECT_EQ(queries, (std::vector<std::string>{
                         "Database s.txt serial 1 Query [Text2] ==>> [b]",
                         "Database s.txt serial 1 Query [Text1] ==>> [a]",
                         "Database s.txt Query [Text2] ==>> DeCached from read cache [b]",
                         "Database s.txt serial 1 Query [Text3] ==>> [c]",
                         "Database s.txt serial 0 RemoveEntry [Text4]",
                         "Database s.txt serial 1 Query [Text4] ==>> []",
                     }));
  // The empty member's line is gone.
  EXPECT_EQ(ReadDatabank("s.txt"), "Text1=a\r\nText2=b\r\nText3=c\r\n");
}

TEST_F(CountSeriesTest, KeepsTheLastThreeMembersInTheReadCache) {
  WriteDatabank("s.txt", "Text1=a\r\nText2=b\r\nText3=c\r\nText4=d\r\nText5=e\r\n");
  EXPECT_EQ(Data::CountSeries("s.txt", "Text"), 6);
  const auto& read = Data::state().caches.read;
  // Six stores from index 0: slots 1, 2, 0, 1, 2, 0; the last three are
  // members 4, 5 and the missing 6.
  EXPECT_EQ(read.index, 0);
  EXPECT_EQ(read.slots[1].key, "Text4");
  EXPECT_EQ(read.slots[2].key, "Text5");
  EXPECT_EQ(read.slots[2].value, "e");
  EXPECT_EQ(read.slots[0].key, "Text6");
  EXPECT_EQ(read.slots[0].value, "");
  EXPECT_EQ(read.slots[3].key, "");
}

TEST_F(CountSeriesTest, ALogThatCannotBeWrittenIsAWarningAndTheCountGoesOn) {
  WriteDatabank("s.txt", "Text1=a\r\nText2=b\r\n");
  fs::create_directories(Host("prog/Database_IO.log"));
  LogsOn();
  EXPECT_EQ(Data::CountSeries("s.txt", "Text"), 3);
  std::vector<std::string> warnings = platform::TakeWarnings();
  ASSERT_EQ(warnings.size(), 1u);  // once, until the log works again
  EXPECT_TRUE(warnings[0].starts_with("log line not written: CountSeries: ")) << warnings[0];
  EXPECT_EQ(Data::state().caches.read.slots[1].key, "Text1");
  EXPECT_EQ(Data::state().caches.read.slots[2].key, "Text2");
}

}  // namespace
