// Writing values: the four methods with their log lines, the in-place
// arithmetic, what a rebuild keeps, and the caches around a write.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "databank/caches.h"
#include "databank/lines.h"
#include "databank/paths.h"
#include "databank/query.h"
#include "databank/set.h"
#include "databank/state.h"
#include "platform/failure.h"
#include "tests/support/fake_clock.h"
#ifndef _WIN32
#include "tests/support/ordinary_user.h"
#endif
#include "tests/support/scratch.h"

namespace {

using Lines = std::vector<std::string>;

// The text a Methods log line carries whenever a write rebuilds the whole file. The expectations
// build it as one method word followed by this text, as in "Removing. " + kStandard.
constexpr const char* kStandard = "Doesn't fit in or is empty (using standard method). ";
#ifndef _WIN32
// The id the child passes to both setgid and setuid when the test runs as root, so that the
// working folder's mode bits deny it as they would deny an ordinary user.
constexpr uid_t kNobody = 65534;
#endif

// One row of the method table: the file before, the key and value passed, the Methods text
// expected, the three numbers of the closing log lines, the file after, and the caller's string
// afterwards. Set takes the value by reference and may change it.
struct MethodCase {
  const char* situation;
  const char* before;  // nullptr: no databank file
  const char* key;
  const char* value;
  const char* methods;
  // In the rows, every rebuild shows serial 1 and swap serial 2, and every in-place write shows 0
  // and 0. The inscribed count is 3 for Tan over Red and 8 for the padded Red over Dark blue,
  // whose fifth byte is a space in both.
  int serial, swapSerial, inscribed;
  const char* after;
  // Also the value quoted in the closing Set line, so a padded value appears there with its
  // spaces.
  const char* valueAfter;  // the caller's text afterwards
};

class SetTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    Data::DataInit();  // the set-up's own write is not what these tests look at
    // LogMessages only has lines to compare while logging is on.
    LogsOn();
  }

  // The swap path of a bare databank name: looked up in the working
  // directory, where it does not exist, so its file part is empty.
  std::string BareSwap() const { return Data::state().TempDir + "\\DSP.Root..TMP"; }

  // Splits the call at its first space to put the serial after the databank name. For example,
  // "cfg.txt Set [Colour], [Red]" with serial 1 gives "Database cfg.txt serial 1 Set [Colour],
  // [Red]", so the call must begin with the name.
  static Lines Closing(const std::string& call, const std::string& methods, int serial = 0,
                       int swapSerial = 0, int inscribed = 0) {
    return {"Database " + call.substr(0, call.find(' ')) + " serial " + std::to_string(serial) +
                call.substr(call.find(' ')),
            " Methods: " + methods, " Swap serial " + std::to_string(swapSerial) + " Set",
            " Bytes inscribed " + std::to_string(inscribed)};
  }

  // Takes the last n lines, or the whole log when it is shorter, so the earlier lines of a write,
  // such as the swap allocation, are left out.
  Lines LastLog(size_t n) const {
    Lines all = LogMessages();
    return n > all.size() ? all : Lines(all.end() - static_cast<std::ptrdiff_t>(n), all.end());
  }

  // One write from a fresh file and log, with its outcome and log lines.
  void RunMethodCase(const MethodCase& c);
};

// One row for each way a write can go: removal, appending to a missing file or a missing key,
// aborting on an equal value, rebuilding when the value is longer than its room, and writing in
// place when it fits or is padded.
const MethodCase kMethodCases[] = {
    {"empty value", "Colour=Red\r\nSize=9\r\n", "Colour", "",
     "Removing. Doesn't fit in or is empty (using standard method). ", 1, 2, 0, "Size=9\r\n", ""},
    {"no databank file", nullptr, "Colour", "Red", "Appending. ", 0, 0, 0, "Colour=Red\r\n", "Red"},
    {"key not in the file", "Size=9\r\n", "Colour", "Red", "Appending. ", 0, 0, 0,
     "Size=9\r\nColour=Red\r\n", "Red"},
    {"same value", "Colour=Red\r\n", "Colour", "Red", " Value already recorded. Aborting write.", 0,
     0, 0, "Colour=Red\r\n", "Red"},
    {"longer than the room", "Colour=Red\r\nSize=9\r\n", "Colour", "Dark blue",
     "Overwriting existant. Doesn't fit in or is empty (using standard method). ", 1, 2, 0,
     "Size=9\r\nColour=Dark blue\r\n", "Dark blue"},
    {"as long as the room", "Colour=Red\r\n", "Colour", "Tan", "Overwriting existant. Inscribing. ",
     0, 0, 3, "Colour=Tan\r\n", "Tan"},
    {"shorter than the room", "Colour=Dark blue\r\n", "Colour", "Red",
     "Overwriting existant. Inscribing. String enlarged (to 9 bytes). ", 0, 0, 8,
     "Colour=Red      \r\n", "Red      "},
};

void SetTest::RunMethodCase(const MethodCase& c) {
  SCOPED_TRACE(c.situation);
  // Each row starts without the file and without the log, so the log holds only this write and a
  // missing "before" really means no file.
  std::filesystem::remove(Host("prog/cfg.txt"));
  std::filesystem::remove(Host("prog/Database_IO.log"));
  if (c.before) WriteDatabank("cfg.txt", c.before);
  // Without this, a cached entry of an earlier row with the same key could answer instead of the
  // file.
  Data::ClearCaches();
  std::string value = c.value;
  // A thrown failure is recorded instead of ending the loop, so the other rows still run. This
  // matters in the forked child, where an escaping exception would end the process.
  try {
    Data::Set("cfg.txt", c.key, value);
  } catch (const std::exception& failure) {
    ADD_FAILURE() << failure.what();
  }
  EXPECT_EQ(ReadDatabank("cfg.txt"), c.after);
  EXPECT_EQ(value, c.valueAfter);
  EXPECT_EQ(LastLog(4), Closing("cfg.txt Set [" + std::string(c.key) + "], [" + c.valueAfter + "]",
                                c.methods, c.serial, c.swapSerial, c.inscribed));
  // A rebuild logs one line before the four closing lines, the one naming its allocated swap.
  EXPECT_EQ(Lines(LogMessages()).size(), c.serial ? 5u : 4u);  // a rebuild allocates a swap
}

// All rows run in this process, with the working folder readable.
TEST_F(SetTest, EachSituationTakesItsMethodsAndLogsThem) {
  for (const MethodCase& c : kMethodCases) RunMethodCase(c);
}

// The working folder only matters to a bare name's swap name, which asks
// whether a file of that name lies there: a folder the user may not read
// holds none, and every method writes as usual. Root reads every folder, so
// as root the writes run in a child process as the user nobody.
TEST_F(SetTest, AWorkingFolderThatCannotBeReadStopsNoMethod) {
#ifdef _WIN32
  GTEST_SKIP() << "needs POSIX, not run on Windows: a folder closed by its mode bits and another "
                  "user by fork and setuid";
#else
  // Root's reads ignore mode bits, so as root the rows have to run as another user.
  const bool root = geteuid() == 0;
  namespace fs = std::filesystem;
  const fs::perms open = fs::perms::all;
  if (root) {
    // The scratch root is opened only for passing through, while prog and tmp are opened fully, so
    // that the other user can reach and replace the databank and its swap.
    fs::permissions(root_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(Host("prog"), open);
    fs::permissions(Host("tmp"), open);
  }
  // As root the folder stays root's own; the owner itself may not read mode 0.
  fs::permissions(Host("work"), root ? fs::perms::owner_all : fs::perms::none);
  // The rows run in a child so that the user change cannot outlast this test.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Groups and gid are dropped first, because once setuid has run they can no longer be changed.
    // Exit 2 tells a failed switch apart from a failed row.
    if (root && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0))
      _exit(2);
    for (const MethodCase& c : kMethodCases) RunMethodCase(c);
    // _exit ends the child without running the parent's teardown a second time. Failures of rows
    // show only through the exit code and their printed text.
    _exit(HasFailure() ? 1 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // The folder is given back its rights before any ASSERT can return early, so it is not left
  // closed.
  fs::permissions(Host("work"), fs::perms::owner_all);
  // A child ended by a signal fails here rather than being read as an exit code.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "a write failed; its failure is printed above";
#endif
}

TEST_F(SetTest, ARebuildLogsItsSwapBeforeTheClosingLines) {
  WriteDatabank("cfg.txt", "Colour=Dark blue\r\n");
  std::string value = "Light sea green";
  Data::Set("cfg.txt", "Colour", value);
  // The swap line comes before the closing lines, and its swap path has an empty file part because
  // the bare name is not found in the working folder.
  EXPECT_EQ(LogMessages(), (Lines{"Database [cfg.txt] ==>> allocated swap [" + BareSwap() + "]",
                                  "Database cfg.txt serial 1 Set [Colour], [Light sea green]",
                                  " Methods: Overwriting existant. " + std::string(kStandard),
                                  " Swap serial 2 Set", " Bytes inscribed 0"}));
  // The rebuild leaves no swap file behind.
  EXPECT_FALSE(std::filesystem::exists(Host("tmp/DSP.Root..TMP")));
}

TEST_F(SetTest, InPlaceWritesOnlyTheValuesBytesWhateverTheLineEnds) {
  struct Case {
    const char* ends;
    std::string eol;
  };
  // The same in-place write under each line-end style. Only the value's bytes change, so the file
  // keeps its size.
  for (const Case& c : {Case{"CR LF", "\r\n"}, Case{"LF", "\n"}, Case{"CR", "\r"}}) {
    SCOPED_TRACE(c.ends);
    // With CR LF the third line starts at position 20, its "=" is at 7, the
    // room is 9 and the value takes positions 27 to 35.
    std::string before =
        "Size=12" + c.eol + "Shape=Ro" + c.eol + "Colour=Dark blue" + c.eol + "End=1" + c.eol;
    WriteDatabank("cfg.txt", before);
    std::string value = "Red";
    Data::Set("cfg.txt", "Colour", value);
    // "Dark blue" leaves a room of 9, so Red is padded with six spaces and the caller's string
    // grows to that.
    EXPECT_EQ(value, "Red      ");
    std::string after = ReadDatabank("cfg.txt");
    EXPECT_EQ(after.size(), before.size());
    EXPECT_EQ(after, "Size=12" + c.eol + "Shape=Ro" + c.eol + "Colour=Red      " + c.eol + "End=1" +
                         c.eol);
    // 8 bytes inscribed, not 9: the padded Red and "Dark blue" share the space at their fifth
    // byte.
    EXPECT_EQ(LastLog(1), Lines{" Bytes inscribed 8"});
  }
}

TEST_F(SetTest, InPlaceFollowsTheLineAsStored) {
  // Leading spaces and a second line of the key: only the first line's room
  // after its "=" is written.
  WriteDatabank("cfg.txt", "  Colour = Red\r\nColour=Tan\r\n");
  std::string value = "Tan";
  // The key matches whatever its capitals.
  Data::Set("cfg.txt", "COLOUR", value);
  // The room after "=" in "  Colour = Red" is " Red", 4 bytes, so Tan gets one space. The space
  // after "=" is overwritten, giving "  Colour =Tan ".
  EXPECT_EQ(value, "Tan ");
  // The second Colour line is left as it was, and the leading spaces stay.
  EXPECT_EQ(ReadDatabank("cfg.txt"), "  Colour =Tan \r\nColour=Tan\r\n");
  EXPECT_EQ(LastLog(3)[0],
            " Methods: Overwriting existant. Inscribing. String enlarged (to 4 "
            "bytes). ");
}

TEST_F(SetTest, ARebuildKeepsOtherLinesByteForByteAndMovesTheKeyToTheEnd) {
  WriteDatabank("cfg.txt",
                "# no equals sign  \r\n"
                "\r\n"
                "   \r\n"
                "=orphan\r\n"
                "  =spaced orphan\r\n"
                "Empty=\r\n"
                "Other empty =   \r\n"
                "colour=first\r\n"
                "  Size = 9  \r\n"
                " COLOUR =second\r\n"
                "a=b=\r\n"
                "token = abc== \r\n"
                "Last=line without end");
  // Spaces around the value are trimmed in the file but left in the caller's string.
  std::string value = "  A much longer value  ";
  Data::Set("cfg.txt", "Colour", value);
  // Lines dropped: empty and blank lines, lines with no key before "=", keys with blank values,
  // and both old Colour lines in any capitals. Kept lines stay byte for byte, a value may hold
  // "=", the last line gains CRLF, and the key goes last in the caller's capitals.
  EXPECT_EQ(ReadDatabank("cfg.txt"),
            "# no equals sign  \r\n"
            "  Size = 9  \r\n"
            "a=b=\r\n"
            "token = abc== \r\n"
            "Last=line without end\r\n"
            "Colour=A much longer value\r\n");
  EXPECT_EQ(value, "  A much longer value  ");
}

TEST_F(SetTest, ARebuildEndsEveryLineWithCrLf) {
  // A bare CR also ends a line, so this file holds three entries.
  WriteDatabank("unix.txt", "a=1\nColour=x\rb=2\n");
  std::string value = "longer";
  Data::Set("unix.txt", "Colour", value);
  EXPECT_EQ(ReadDatabank("unix.txt"), "a=1\r\nb=2\r\nColour=longer\r\n");
}

TEST_F(SetTest, AValueOfOnlySpacesRemovesTheKeyAndLeavesAnEmptyLineForTheNextRebuild) {
  WriteDatabank("cfg.txt", "Colour=Red\r\nSize=9\r\n");
  std::string spaces = "   ";
  // A value of only spaces counts as empty and removes the key. The caller's string is left
  // untrimmed.
  Data::Set("cfg.txt", "Colour", spaces);
  EXPECT_EQ(spaces, "   ");
  // The removal rebuild leaves the key at the end with an empty value. The next rebuild drops that
  // line together with the one it removes.
  EXPECT_EQ(ReadDatabank("cfg.txt"), "Size=9\r\nColour=\r\n");
  EXPECT_EQ(LastLog(3)[0], " Methods: Removing. " + std::string(kStandard));
  std::string empty;
  Data::Set("cfg.txt", "Size", empty);
  EXPECT_EQ(ReadDatabank("cfg.txt"), "");  // an empty databank stays a file
  // Removing from an empty databank still leaves the file there.
  Data::Set("cfg.txt", "Size", empty);
  EXPECT_TRUE(std::filesystem::exists(Host("prog/cfg.txt")));
  EXPECT_EQ(ReadDatabank("cfg.txt"), "");
}

TEST_F(SetTest, AValueRecordedInOtherCapitalsIsNotWrittenButCachedAsPassed) {
  test::UseClockAhead();
  WriteDatabank("cfg.txt", "COLOUR=RED\r\n");
  std::string value = "Red";
  // The stored value differs only in capitals, so nothing is written.
  Data::Set("cfg.txt", "colour", value);
  EXPECT_EQ(ReadDatabank("cfg.txt"), "COLOUR=RED\r\n");
  EXPECT_EQ(LastLog(3)[0], " Methods:  Value already recorded. Aborting write.");
  // The query answers with Red as it was passed, not RED as it is in the file.
  EXPECT_EQ(Data::Query("cfg.txt", "colour"), "Red");
  EXPECT_EQ(LastLog(1),
            Lines{"Database cfg.txt Query [colour] ==>> DeCached from write cache [Red]"});
}

TEST_F(SetTest, ARepeatedSetIsAnsweredByTheWriteCacheWithoutTouchingTheFile) {
  test::UseClockAhead();
  WriteDatabank("cfg.txt", "Size=9\r\n");
  std::string value = "Red";
  Data::Set("cfg.txt", "Colour", value);
  // The signature after the first write; the repeated Set must leave it unchanged.
  Data::FileSignature written = Data::TakeFileSignature(ProgramDir() + "\\cfg.txt");
  size_t lines = LogMessages().size();
  Data::Set("cfg.txt", "Colour", value);
  EXPECT_EQ(Data::TakeFileSignature(ProgramDir() + "\\cfg.txt"), written);
  // Exactly one log line, the write-cache hit, with no Methods or closing lines.
  EXPECT_EQ(LogMessages().size(), lines + 1);
  EXPECT_EQ(LastLog(1), Lines{"Database " + ProgramDir() +
                              "\\cfg.txt Set [Colour] ==>> DeCached from write cache [Red] value "
                              "already recorded"});

  Data::state().WriteCachingOff = true;  // then the file is read again
  Data::Set("cfg.txt", "Colour", value);
  EXPECT_EQ(LastLog(3)[0], " Methods:  Value already recorded. Aborting write.");
}

TEST_F(SetTest, AppendingEndsALastLineThatLacksItsEnd) {
  // A file whose last line lacks its end, and an empty file. The empty file gets no leading line
  // end.
  WriteDatabank("cfg.txt", "Size=9");
  WriteDatabank("empty.txt", "");
  std::string value = "Red";
  Data::Set("cfg.txt", "Colour", value);
  Data::Set("empty.txt", "Colour", value);
  EXPECT_EQ(ReadDatabank("cfg.txt"), "Size=9\r\nColour=Red\r\n");
  EXPECT_EQ(ReadDatabank("empty.txt"), "Colour=Red\r\n");
}

TEST_F(SetTest, ARemovalFromAMissingDatabankCreatesNothingAndAValueThenCreatesIt) {
  // Removing from a missing file runs a Set with an empty value. It logs the removal, allocates a
  // swap and closes with serials 0, yet creates no file.
  Data::RemoveEntry("missing.txt", "Colour");
  EXPECT_FALSE(std::filesystem::exists(Host("prog/missing.txt")));
  EXPECT_EQ(LogMessages(), (Lines{"Database missing.txt serial 0 RemoveEntry [Colour]",
                                  "Database [missing.txt] ==>> allocated swap [" + BareSwap() + "]",
                                  "Database missing.txt serial 0 Set [Colour], []",
                                  " Methods: Removing. " + std::string(kStandard),
                                  " Swap serial 0 Set", " Bytes inscribed 0"}));
  std::string value = "Red";
  Data::Set("missing.txt", "Colour", value);
  EXPECT_EQ(ReadDatabank("missing.txt"), "Colour=Red\r\n");
}

TEST_F(SetTest, GuardsReturnWithoutEffectOrLogLine) {
  std::string value = "Red";
  Data::Set("", "Colour", value);
  Data::Set("   ", "Colour", value);
  Data::Set("cfg.txt", "", value);
  Data::Set("cfg.txt", "  ", value);
  // A name ending in a backslash resolves to a folder.
  Data::Set("C:\\Prog\\", "Colour", value);  // resolves to a folder's path
  // No log file means every guard returned before logging anything.
  EXPECT_FALSE(std::filesystem::exists(Host("prog/Database_IO.log")));
  EXPECT_FALSE(std::filesystem::exists(Host("prog/cfg.txt")));
}

TEST_F(SetTest, AWriteEmptiesEverySlotOfTheKeyAndChangesTheSignature) {
  WriteDatabank("cfg.txt", "Colour=Red\r\nSize=9\r\n");
  EXPECT_EQ(Data::Query("cfg.txt", "Size"), "9");
  std::string path = ProgramDir() + "\\cfg.txt";
  // The values keep Colour's length, so each write is in place. Coming back to Tan checks that the
  // signature changes even when the content returns to an earlier state.
  for (const char* value : {"Tan", "Ash", "Tan"}) {
    SCOPED_TRACE(value);
    // These two queries fill the line cache and the read cache for the key before each write.
    EXPECT_EQ(Data::QueryByLineNumber("cfg.txt", 1).first, "Colour");
    EXPECT_NE(Data::Query("cfg.txt", "colour"), value);
    Data::FileSignature before = Data::TakeFileSignature(path);
    std::string v = value;
    Data::Set("cfg.txt", "COLOUR", v);  // in place, same length
    // Even within one tick of the host's clock the signature changes, so no
    // process trusts an entry of the value before.
    EXPECT_NE(Data::TakeFileSignature(path), before);
    const Data::Caches& c = Data::state().caches;
    // After the write, no line or read slot of the key is left. The write cache keeps one slot,
    // under the key's capitals as passed to Set.
    for (const Data::LineSlot& slot : c.line.slots) EXPECT_NE(slot.entry.first, "Colour");
    for (const Data::ValueSlot& slot : c.read.slots) EXPECT_NE(slot.key, "colour");
    int writeSlots = 0;
    for (const Data::ValueSlot& slot : c.write.slots) writeSlots += slot.key == "COLOUR";
    EXPECT_EQ(writeSlots, 1);
    EXPECT_EQ(Data::Query("cfg.txt", "colour"), value);
  }
  // Entries of other keys still answer.
  EXPECT_EQ(Data::Query("cfg.txt", "Size"), "9");
}

TEST_F(SetTest, AnEmptyValueFoundByQueryIsRemovedAndTheNextQueryIsCached) {
  test::UseClockAhead();
  WriteDatabank("cfg.txt", "Colour=  \r\nSize=9\r\n");
  // A query that finds a blank value removes the line itself. The log shows the RemoveEntry first
  // and the query last, at serial 1 after the write.
  EXPECT_EQ(Data::Query("cfg.txt", "Colour"), "");
  EXPECT_EQ(ReadDatabank("cfg.txt"), "Size=9\r\n");
  Lines log = LogMessages();
  EXPECT_EQ(log.front(), "Database cfg.txt serial 0 RemoveEntry [Colour]");
  EXPECT_EQ(log.back(), "Database cfg.txt serial 1 Query [Colour] ==>> []");
  // The removal left an empty value in the write cache, which answers the second query.
  EXPECT_EQ(Data::Query("cfg.txt", "Colour"), "");
  EXPECT_EQ(LastLog(1), Lines{"Database cfg.txt Query [Colour] ==>> DeCached from write cache []"});
}

TEST_F(SetTest, AFolderCannotTakeAValue) {
  // Writing a file inside makes "folder" exist as a folder.
  WriteHostFile("prog/folder/inner", "");
  std::string value = "Red";
  try {
    Data::Set("folder", "Colour", value);
    FAIL() << "a folder cannot take a value";
  } catch (const platform::Failure& f) {
    // The failure names Set as its operation, and no log line is written.
    EXPECT_EQ(f.operation(), "Set");
  }
  EXPECT_FALSE(std::filesystem::exists(Host("prog/Database_IO.log")));
}

TEST_F(SetTest, AFileThatCannotBeWrittenInPlaceKeepsItsValue) {
#ifdef _WIN32
  GTEST_SKIP() << "needs POSIX, not run on Windows: another user by fork and setuid, and mode bits "
                  "that bind it";
#else
  WriteDatabank("cfg.txt", "Colour=Red\r\n");
  OpenToEveryone();
  // Read-only for everyone, so the ordinary user cannot open the file to write in place.
  std::filesystem::permissions(Host("prog/cfg.txt"), std::filesystem::perms::owner_read |
                                                         std::filesystem::perms::group_read |
                                                         std::filesystem::perms::others_read);
  test::Outcome outcome = test::RunAsOrdinaryUser([] {
    std::string value = "Tan";  // in place: the file cannot be opened for writing
    Data::Set("cfg.txt", "Colour", value);
    return value;
  });
  // The failure carries the system's message, and the file and log stay untouched.
  EXPECT_TRUE(outcome.failed);
  EXPECT_NE(outcome.text.find("Permission denied"), std::string::npos) << outcome.text;
  EXPECT_EQ(ReadDatabank("cfg.txt"), "Colour=Red\r\n");
  EXPECT_FALSE(std::filesystem::exists(Host("prog/Database_IO.log")));
#endif
}

}  // namespace

namespace {

class SetRightsTest : public ScratchTest {};

// A rewrite puts a new file under the name; it has the former file's
// permissions, and its owner and group where this process may set them.
TEST_F(SetRightsTest, ARewriteKeepsTheFilesModeOwnerAndGroup) {
#ifdef _WIN32
  GTEST_SKIP() << "needs POSIX, not run on Windows: mode bits, owners and groups, which Windows "
                  "keeps in access lists";
#else
  namespace fs = std::filesystem;
  // One mode to keep across a rewrite, optionally with the file handed to other owners.
  struct Case {
    fs::perms mode;
    bool givenAway;  // owned by another user (this needs root)
  } cases[] = {
      {fs::perms::owner_read | fs::perms::owner_write, false},
      {fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read, false},
      {fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read, true},
  };
  for (const Case& c : cases) {
    // Handing a file to another user needs root, so that row runs only as root.
    if (c.givenAway && !test::Root()) continue;
    WriteDatabank("cfg.txt", "Colour=Red\r\n");
    fs::permissions(Host("prog/cfg.txt"), c.mode);
    if (c.givenAway) {
      // As root, the rewrite must give the new file this owner and group again.
      ASSERT_EQ(::chown(Host("prog/cfg.txt").c_str(), test::kOrdinaryUser, test::kOtherUser), 0);
    }
    struct stat before;
    ASSERT_EQ(::stat(Host("prog/cfg.txt").c_str(), &before), 0);
    // Longer than the room, so the file is rebuilt and gets a new inode.
    std::string value = "a value too long for its room";
    Data::Set("cfg.txt", "Colour", value);
    struct stat after;
    ASSERT_EQ(::stat(Host("prog/cfg.txt").c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "not rewritten";
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(ReadDatabank("cfg.txt"), "Colour=a value too long for its room\r\n");
  }
#endif
}

}  // namespace
