// The index of a file's keys: a scan that starts at the line the index
// names answers, logs and writes exactly as a scan from the top, and the
// index answers only for the unchanged file it was made from.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <vector>

#include "databank/caches.h"
#include "databank/key_index.h"
#include "databank/paths.h"
#include "databank/query.h"
#include "databank/set.h"
#include "databank/state.h"
#include "tests/support/scratch.h"

namespace {

class KeyIndexTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    Data::DataInit();
  }

  // Lines that are no entries, in front of a case's lines: a file as large
  // as an index is made for.
  static std::string Padded(const std::string& bytes) {
    std::string padded;
    while (padded.size() < Data::kLeastIndexedBytes) padded += "a line that is no entry\r\n";
    return padded + bytes;
  }
  // A databank last changed an hour ago, padded: its signature vouches for it.
  void WriteSettled(const std::string& name, const std::string& bytes) {
    WriteDatabank(name, Padded(bytes));
    Settle(name);
  }
  void Settle(const std::string& name) {
    std::filesystem::last_write_time(
        Host("prog/" + name),
        std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  }
  // Whether an index of the file has been made.
  bool Indexed(const std::string& name) {
    const std::string path = Data::ResolveDatabankPath(name);
    for (const Data::KeyIndexSlot& slot : Data::state().keyIndexes.slots)
      if (slot.path == path && slot.built) return true;
    return false;
  }
  // Each key asked by a scan (the rings emptied before each), with the log
  // lines they wrote; the index of the file is kept.
  std::vector<std::string> AskEach(const std::string& name, const std::vector<std::string>& keys) {
    std::vector<std::string> answers;
    for (const std::string& key : keys) {
      Data::state().caches = Data::Caches{};
      answers.push_back(Data::Query(name, key));
    }
    return answers;
  }
};

struct IndexCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> keys;
};

// Every case is asked once with caching off (a scan from the top) and once
// with the index: answers, log lines and the file must be the same.
TEST_F(KeyIndexTest, AScanFromTheIndexAnswersAndLogsAsAScanFromTheTop) {
  const std::string longLine(200 * 1024, 'x');
  const IndexCase cases[] = {
      {"first line of a key counts", "a=1\r\n A = 2\r\nb=3\r\na=4\r\n", {"a", " a ", "A", "b"}},
      {"missing keys", "a=1\r\nb=2\r\n", {"c", "ab", "=", " "}},
      {"line ends of every kind", "a=1\rb=2\nc=3\r\nd=4", {"d", "c", "b", "a"}},
      {"letters of the code page", "\xe9t\xe9=summer\r\nx=1\r\n", {"\xc9T\xc9", "X"}},
      {"a long line without its key ends the index",
       "a=1\r\n" + longLine + "\r\nb=2\r\nb=3\r\n",
       {"b", "a", "c"}},
      {"a long value", "a=" + longLine + "\r\nb=2\r\n", {"b", "c"}},
      {"lines without a key", "text\r\n=x\r\nk=v\r\n\r\n", {"k", "text"}},
  };
  for (const IndexCase& c : cases) {
    WriteSettled("cfg.txt", c.bytes);
    Data::ClearCaches();
    Data::state().CachingOff = true;
    std::filesystem::remove(Host("prog/Database_IO.log"));
    LogsOn();
    const std::vector<std::string> truth = AskEach("cfg.txt", c.keys);
    const std::vector<std::string> truthLog = LogMessages();
    Data::state().CachingOff = false;
    AskEach("cfg.txt", {"unasked", "unasked too"});  // seen, then indexed
    ASSERT_TRUE(Indexed("cfg.txt")) << c.name;
    std::filesystem::remove(Host("prog/Database_IO.log"));
    EXPECT_EQ(AskEach("cfg.txt", c.keys), truth) << c.name;
    EXPECT_EQ(LogMessages(), truthLog) << c.name;
    EXPECT_EQ(ReadDatabank("cfg.txt"), Padded(c.bytes)) << c.name;
  }
}

TEST_F(KeyIndexTest, ASetFindsTheKeysLineThroughTheIndex) {
  std::string bytes;
  for (int i = 0; i < 500; ++i)
    bytes += "Key" + std::to_string(i) + "=value" + std::to_string(i) + "\r\n";
  bytes += "last=line";  // no line end
  WriteSettled("cfg.txt", bytes);
  // Each Set on a file indexed unchanged: a new key at the end, then a
  // value in place.
  AskEach("cfg.txt", {"Key1", "Key2"});
  ASSERT_TRUE(Indexed("cfg.txt"));
  std::string value = "new";
  Data::Set("cfg.txt", "added", value);
  Settle("cfg.txt");
  AskEach("cfg.txt", {"Key1", "Key2"});
  ASSERT_TRUE(Indexed("cfg.txt"));
  value = "v";
  Data::Set("cfg.txt", "key250", value);  // padded to its room
  std::string expected = bytes;
  expected.replace(expected.find("Key250=value250"), 15, "Key250=v       ");
  expected += "\r\nadded=new\r\n";
  EXPECT_EQ(ReadDatabank("cfg.txt"), Padded(expected));
  EXPECT_EQ(AskEach("cfg.txt", {"added", "KEY250", "last"}),
            (std::vector<std::string>{"new", "v", "line"}));
}

TEST_F(KeyIndexTest, NoIndexIsMadeOfAFileJustChangedOrWithCachingOff) {
  WriteDatabank("fresh.txt", Padded("a=1\r\nb=2\r\n"));  // changed now: racy
  AskEach("fresh.txt", {"a", "b", "a"});
  EXPECT_FALSE(Indexed("fresh.txt"));
  WriteDatabank("small.txt", "a=1\r\nb=2\r\n");  // scanned in one block
  Settle("small.txt");
  AskEach("small.txt", {"a", "b", "a"});
  EXPECT_FALSE(Indexed("small.txt"));
  WriteSettled("off.txt", "a=1\r\nb=2\r\n");
  Data::state().CachingOff = true;
  AskEach("off.txt", {"a", "b", "a"});
  EXPECT_FALSE(Indexed("off.txt"));
}

TEST_F(KeyIndexTest, AFileChangedOrForgottenIsScannedFromTheTopAgain) {
  WriteSettled("cfg.txt", "a=1\r\nb=2\r\n");
  AskEach("cfg.txt", {"a", "b"});
  ASSERT_TRUE(Indexed("cfg.txt"));
  WriteSettled("cfg.txt", "b=0\r\nc=3\r\na=9\r\n");  // another program's rebuild
  EXPECT_EQ(AskEach("cfg.txt", {"b", "c", "a"}), (std::vector<std::string>{"0", "3", "9"}));
  AskEach("cfg.txt", {"a"});
  ASSERT_TRUE(Indexed("cfg.txt"));
  Data::ClearCaches();
  EXPECT_FALSE(Indexed("cfg.txt"));
  AskEach("cfg.txt", {"a", "b"});
  std::string name = Data::ResolveDatabankPath("cfg.txt");
  Data::ForgetCached(name);
  EXPECT_FALSE(Indexed("cfg.txt"));
}

TEST_F(KeyIndexTest, AtMostAFewFilesAreIndexed) {
  for (int i = 0; i < 6; ++i) {
    const std::string name = "cfg" + std::to_string(i) + ".txt";
    WriteSettled(name, "a=" + std::to_string(i) + "\r\nb=2\r\n");
    AskEach(name, {"a", "b"});
    EXPECT_TRUE(Indexed(name));
  }
  EXPECT_FALSE(Indexed("cfg0.txt"));
  EXPECT_TRUE(Indexed("cfg5.txt"));
  EXPECT_EQ(AskEach("cfg0.txt", {"a"}).front(), "0");
}

}  // namespace
