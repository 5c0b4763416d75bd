// Compaction of the STATUS databank, and the real maintenance program vorrel
// started from the registry during start-up.
#include <gtest/gtest.h>

#include <algorithm>

#include "databank/query.h"
#include "platform/block_sizes.h"
#include "platform/file_info.h"
#include "platform/file_names.h"
#include "platform/paths.h"
#include "status/compaction.h"
#include "status/registry.h"
#include "tests/status/registry_fixture.h"

namespace {

using Lines = std::vector<std::string>;

class StatusCompactionTest : public StatusTest {};

std::string JsonEscaped(const std::string& text) {
  std::string escaped;
  for (char c : text) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return escaped;
}

TEST_F(StatusCompactionTest, EachKeyOnceWithTheValueAQueryReads) {
  struct Case {
    Lines lines;
    const char* compact;
  } cases[] = {
      {{"A=1", "B=2"}, "A=1\r\nB=2\r\n"},
      {{"A=1", "a = 2", " A=3"}, "A=1\r\n"},                // the first line of a key wins
      {{"A=No   ", "  B  =  x y  "}, "A=No\r\nB=x y\r\n"},  // padding goes
      {{"", "   ", "junk", "=v", "C=3"}, "C=3\r\n"},        // blank and unreadable lines go
      {{"A=", "A=later", "B=2"}, "B=2\r\n"},                // an empty first value hides the key
      {{"K=a=b"}, "K=a=b\r\n"},
      {{}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.compact);
    EXPECT_EQ(STATUS::CompactLines(c.lines), c.compact);
  }
}

TEST_F(StatusCompactionTest, CompactingRebuildsTheDatabankThroughTheSwapFile) {
  WriteStatus(
      "Vorrel running=Yes\r\n\r\nPickstep running=No     \r\nPickstep running=Yes\r\n"
      "Pulse=1000");
  STATUS::LocateStatusDatabank();
  STATUS::CompactionResult result = STATUS::CompactStatusDatabank();
  EXPECT_TRUE(result.rebuilt);
  EXPECT_EQ(ReadStatus(), "Vorrel running=Yes\r\nPickstep running=No\r\nPulse=1000\r\n");
  EXPECT_EQ(result.after, ReadStatus().size());
  EXPECT_EQ(result.before, 80u);
  EXPECT_EQ(StatusLog().back(), "Compacted STATUS databank from [80] to [53] bytes");
  // The swap file is gone and the store reads the new content.
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(Host("tmp")))
    left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, Lines{"STATUS"});
  EXPECT_EQ(Data::Query(StatusPath(), "Pickstep running"), "No");
}

TEST_F(StatusCompactionTest, ACompactDatabankIsLeftAlone) {
  WriteStatus("A=1\r\nB=2\r\n");
  STATUS::LocateStatusDatabank();
  platform::FileInfo before = platform::Stat(StatusPath());
  STATUS::CompactionResult result = STATUS::CompactStatusDatabank();
  EXPECT_FALSE(result.rebuilt);
  EXPECT_EQ(result.before, 10u);
  platform::FileInfo after = platform::Stat(StatusPath());
  EXPECT_EQ(after.inode, before.inode);
  EXPECT_EQ(after.modifiedNs, before.modifiedNs);
}

// A line longer than what the line reader holds of one is compacted as it
// streams past: its padding goes however far it runs, and a registry that is
// compact already is left alone.
TEST_F(StatusCompactionTest, LongLinesAreCompactedAsTheyStreamPast) {
  const size_t beyond = platform::kHeldLineBytes + platform::kLineBlockBytes;
  const std::string value = std::string(beyond, 'v') + "  v";
  const std::string longKey(beyond, 'k');
  const std::string compact = "Long=" + value + "\r\nShort=1\r\n" + longKey + "=x\r\n";
  WriteStatus("Long=" + std::string(beyond, ' ') + value + std::string(beyond, ' ') +
              "\r\nShort=1\r\n" + longKey + " = x\r\nlong=hidden\r\n");
  STATUS::LocateStatusDatabank();
  EXPECT_TRUE(STATUS::CompactStatusDatabank().rebuilt);
  EXPECT_TRUE(ReadStatus() == compact) << "the compact registry is not as it should be";
  EXPECT_FALSE(STATUS::CompactStatusDatabank().rebuilt);
  EXPECT_TRUE(ReadStatus() == compact) << "a compact registry changed";
}

// The whole road: an oversized registry, the warning, the real vorrel started
// from its registered path, the wait, and start-up going on. Real time: vorrel
// stays registered for two seconds and the wait checks once a second.
TEST_F(StatusCompactionTest, TheRealVorrelShrinksAnOversizedRegistry) {
  if (std::string why = RefusedHere(); !why.empty()) GTEST_SKIP() << why;
  test::UseRealClock();
  std::string vorrel = TALVDB_PATH;
  vorrel = platform::WindowsFormOf(vorrel.substr(0, vorrel.rfind('/')) + "/vorrel") + ".EXE";
  std::string bytes = "Vorrel path=" + vorrel + "\r\nVorrel running=No\r\n";
  for (int i = 0; i < 400; ++i)
    bytes += "Key" + std::to_string(i) + "=v" + std::string(90, ' ') + "\r\n";
  for (int i = 0; i < 100; ++i) bytes += "Key1=shadowed\r\n\r\n";
  WriteStatus(bytes);
  ASSERT_GT(bytes.size(), STATUS::kWarningLimit);
  int warnings = 0;
  STATUS::SetWarningHandler([&](const std::string& title, const std::string&) {
    EXPECT_EQ(title, "TALV STATUS subsystem");
    ++warnings;
  });

  STATUS::StatusInit();

  EXPECT_EQ(warnings, 1);
  std::string after = ReadStatus();
  EXPECT_LE(after.size(), STATUS::kWarningLimit);
  EXPECT_EQ(after.find("  "), std::string::npos);
  EXPECT_EQ(after.find("\r\n\r\n"), std::string::npos);
  EXPECT_EQ(after.find("shadowed"), std::string::npos);
  EXPECT_EQ(Data::Query(StatusPath(), "Key399"), "v");
  EXPECT_EQ(Data::Query(StatusPath(), "Vorrel running"), "No");
  // vorrel registered its real path, so the next oversized registry starts it again.
  EXPECT_EQ(Data::Query(StatusPath(), "Vorrel path"), vorrel);
  Lines log = StatusLog();
  auto has = [&](const std::string& line) {
    return std::find(log.begin(), log.end(), line) != log.end();
  };
  EXPECT_TRUE(has("Running application [Vorrel] (path is [" + vorrel + "]) in state [6]"));
  EXPECT_TRUE(has("Vorrel program finnished."));
  // vorrel's own lines, in the same log: it ran in this program's directory
  // and reports there what it did, since nobody sees its output.
  EXPECT_TRUE(has("Registered application [Vorrel] at [" + vorrel + "]"));
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& line) {
    return line.starts_with("Vorrel: STATUS databank compacted: ") && line.ends_with(" bytes");
  }));
  EXPECT_TRUE(has("Unregistered application [Vorrel]"));
  EXPECT_EQ(log.back(), "");
}

TEST_F(StatusCompactionTest, TalvdbReachesTheRegistry) {
  std::string out;
  std::string input =
      "[\"register\", \"Tool\"]\n[\"is-running\", \"Tool\"]\n[\"set-info\", \"Tool\", \"ID\", "
      "\"T 1\"]\n[\"get-info\", \"Tool\", \"ID\"]\n[\"pulse\"]\n[\"unregister\", \"Tool\"]\n"
      "[\"is-running\", \"Tool\"]\n[\"is-installed\", \"Tool\"]\n[\"run-path\", \"Tool\"]\n";
  ASSERT_EQ(RunTalvdb({"--batch"}, &out, input), 0);
  EXPECT_EQ(out,
            "{\"ok\":null}\n{\"ok\":true}\n{\"ok\":null}\n{\"ok\":\"T 1\"}\n{\"ok\":1000}\n"
            "{\"ok\":null}\n{\"ok\":false}\n{\"ok\":true}\n{\"ok\":\"" +
                JsonEscaped(ExecutableDir() + "\\talvdb.EXE") + "\"}\n");
  ASSERT_EQ(RunTalvdb({"is-running", "Tool"}, &out), 0);
  EXPECT_EQ(out, "False\n");
}

}  // namespace
