// Databanks of the user's own in a folder that every user may write (mode
// 1777, as /tmp): every write operation works there as in the user's own
// folder, and leaves the file with its one name, although a write there takes
// only a file of the user's own with one name. A second name that a writer
// killed in the middle of an operation left beside the file is removed by the
// next writer; any other second name still stops the write.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "databank/lifestate.h"
#include "databank/serial.h"
#include "databank/set.h"
#include "platform/env.h"
#include "platform/paths.h"
#include "platform/warnings.h"
#include "tests/support/fault_env.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/scratch.h"

namespace fs = std::filesystem;

namespace {

using Write = std::function<void(const std::string& databank)>;

void SetValue(const std::string& databank, const std::string& key, std::string value) {
  Data::Set(databank, key, value);
}

// A process number that no process has now.
long DeadProcess() {
  pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

class SharedFolderTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    // The ordinary user reaches the scratch world and owns the folders it
    // keeps its logs and swap files in; the databanks lie in a folder that
    // everyone may write.
    fs::permissions(Host(""),
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    WriteHostFile("drives/c/FileLoc", "Temporary path=" + TempDir() + "\r\n");
    for (const char* name : {"prog", "tmp", "work", "drives", "drives/c", "drives/c/FileLoc"})
      GiveToUser(name);
    fs::create_directories(Host("shared"));
    fs::permissions(Host("shared"), fs::perms::all | fs::perms::sticky_bit);
  }

  void GiveToUser(const std::string& relative) const {
    if (test::Root()) {
      ASSERT_EQ(::chown(Host(relative).c_str(), test::kOrdinaryUser, test::kOrdinaryUser), 0);
    }
  }

  std::string Db() const { return platform::WindowsFormOf(Host("shared/cfg.txt").string()); }

  // The databank as the user's own file.
  void Start(const std::string& bytes) {
    fs::remove_all(Host("shared"));
    fs::create_directories(Host("shared"));
    fs::permissions(Host("shared"), fs::perms::all | fs::perms::sticky_bit);
    WriteHostFile("shared/cfg.txt", bytes);
    GiveToUser("shared/cfg.txt");
  }

  // Runs write as the ordinary user; gives its failure or warnings, empty
  // when it went through cleanly.
  std::string RunAsUser(const Write& write) {
    const std::string db = Db();
    test::Outcome outcome = test::RunAsOrdinaryUser([&] {
      write(db);
      std::string warnings;
      for (const std::string& warning : platform::TakeWarnings()) warnings += warning + "\n";
      return warnings;
    });
    EXPECT_FALSE(outcome.hung);
    return outcome.crashed && outcome.text.empty() ? "crashed" : outcome.text;
  }

  // The names in the shared folder besides the databank.
  std::vector<std::string> OtherNames() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Host("shared")))
      if (entry.path().filename() != "cfg.txt") names.push_back(entry.path().filename());
    return names;
  }

  unsigned Links() const {
    struct stat st {};
    EXPECT_EQ(::stat(Host("shared/cfg.txt").c_str(), &st), 0);
    return static_cast<unsigned>(st.st_nlink);
  }

  // The second name "cfg.txt.<pid>.former" that a writer keeps while it may
  // have to give the file its name back.
  std::string FormerName(long pid) const { return "cfg.txt." + std::to_string(pid) + ".former"; }
};

TEST_F(SharedFolderTest, EveryWriteOperationWorksOnTheUsersOwnFile) {
  const std::string series = "Item1=red\r\nItem2=green\r\nItem3=blue\r\nKeep=1\r\n";
  struct Case {
    const char* name;
    std::string before;
    Write write;
    std::string after;  // empty: made by CreateDatabank, checked by its keys
  } cases[] = {
      {"append", "Colour=Red\r\n", [](auto db) { SetValue(db, "Shape", "round"); },
       "Colour=Red\r\nShape=round\r\n"},
      {"in place", "Size=9     \r\n", [](auto db) { SetValue(db, "Size", "12"); },
       "Size=12    \r\n"},
      {"rebuild", "Colour=Red\r\nKeep=1\r\n", [](auto db) { SetValue(db, "Colour", "Crimson"); },
       "Keep=1\r\nColour=Crimson\r\n"},
      {"RemoveEntry", "Colour=Red\r\nKeep=1\r\n", [](auto db) { Data::RemoveEntry(db, "Colour"); },
       "Keep=1\r\n"},
      {"AppendSerial", series,
       [](auto db) {
         std::string value = "black";
         Data::AppendSerial(db, "Item", value);
       },
       series + "Item4=black\r\n"},
      {"SimpleAddSerial", series, [](auto db) { Data::SimpleAddSerial(db, "Item", "pink", 2); },
       "Item1=red\r\nItem3=blue\r\nKeep=1\r\nItem2=pink\r\n"},
      {"RemoveSerial in place", series, [](auto db) { Data::RemoveSerial(db, "Item", "green"); },
       "Item1=red\r\nItem2=blue \r\nKeep=1\r\n"},
      {"RemoveSerial by a rebuild", series, [](auto db) { Data::RemoveSerial(db, "Item", "red"); },
       "Item2=green\r\nKeep=1\r\nItem1=blue\r\n"},
      {"RemoveAllSerials", series, [](auto db) { Data::RemoveAllSerials(db, "Item"); },
       "Keep=1\r\n"},
      {"CreateDatabank without flag and stamp", "Keep=1\r\n",
       [](auto db) { Data::CreateDatabank(db); }, ""},
      {"CreateDatabank with a flag too short", "Keep=1\r\nINTERNAL FLAG=no\r\n",
       [](auto db) { Data::CreateDatabank(db); }, ""},
      {"DeleteDatabank, unreal", "Unreal delete=yes\r\nINTERNAL FLAG=EXISTS!\r\n",
       [](auto db) { Data::DeleteDatabank(db); },
       "Unreal delete=yes\r\nINTERNAL FLAG=DELETED!\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(c.before);
    EXPECT_EQ(RunAsUser(c.write), "");
    const std::string after = ReadHostFile("shared/cfg.txt");
    if (c.after.empty()) {
      EXPECT_NE(after.find("TDS="), std::string::npos) << after;
      EXPECT_NE(after.find("INTERNAL FLAG=EXISTS!\r\n"), std::string::npos) << after;
    } else {
      EXPECT_EQ(after, c.after);
    }
    EXPECT_EQ(Links(), 1u);
    EXPECT_EQ(OtherNames(), std::vector<std::string>{});
  }
}

// A writer killed in the middle of CreateDatabank leaves the second name it
// keeps for an undo: of the file that still has the name when it is killed
// just before its rewrite takes the name (the file then has two names), of
// the former file when it is killed just after. The next writer's append or
// write in place goes through, and no second name is left.
TEST_F(SharedFolderTest, TheNextWriterRemovesTheSecondNameOfAKilledWriter) {
  struct Kill {
    const char* when;
    const char* call;   // killed just before this call
    const char* names;  // on a path holding this
    unsigned links;     // of the databank, once killed
  } kills[] = {{"before the rename", "rename", "/shared/cfg.txt.", 2},
               {"after the rename", "remove", ".former", 1}};
  const Write next[] = {
      [](auto db) { SetValue(db, "Size", "12"); },
      [](auto db) { SetValue(db, "Shape", "round"); },
  };
  for (const Kill& kill : kills) {
    for (const Write& write : next) {
      SCOPED_TRACE(kill.when);
      Start("Size=9     \r\nINTERNAL FLAG=no\r\n");
      EXPECT_EQ(RunAsUser([&kill](const std::string& db) {
                  test::FaultEnv host(platform::CurrentEnv());
                  host.before = [&kill](const std::string& call, const std::string& path) {
                    if (call == kill.call && path.find(kill.names) != std::string::npos)
                      raise(SIGKILL);
                  };
                  platform::UseEnv(&host);
                  Data::CreateDatabank(db);
                }),
                "crashed");
      EXPECT_EQ(Links(), kill.links);
      const std::vector<std::string> left = OtherNames();
      ASSERT_EQ(std::count_if(left.begin(), left.end(),
                              [](const std::string& name) { return name.ends_with(".former"); }),
                1)
          << "the killed writer left no second name";
      EXPECT_EQ(RunAsUser(write), "");
      EXPECT_EQ(Links(), 1u);
      EXPECT_EQ(OtherNames(), std::vector<std::string>{});
    }
  }
}

// Only a second name of the form a writer keeps, of this very file, whose
// writer has ended, is removed; any other second name stops the write.
TEST_F(SharedFolderTest, AnyOtherSecondNameStillStopsTheWrite) {
  struct Case {
    const char* name;
    std::function<std::string()> secondName;  // made as a link to the databank
    bool removed;
  } cases[] = {
      {"of a writer that has ended", [this] { return FormerName(DeadProcess()); }, true},
      {"of a writer that lives", [this] { return FormerName(getpid()); }, false},
      {"of another form", [] { return std::string("planted.txt"); }, false},
      {"of another databank's form", [] { return "other.txt." + std::to_string(1) + ".former"; },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start("Size=9     \r\n");
    const std::string second = c.secondName();
    ASSERT_EQ(::link(Host("shared/cfg.txt").c_str(), Host("shared/" + second).c_str()), 0);
    const std::string failure = RunAsUser([](auto db) { SetValue(db, "Size", "12"); });
    if (c.removed) {
      EXPECT_EQ(failure, "");
      EXPECT_FALSE(fs::exists(Host("shared/" + second)));
      EXPECT_EQ(ReadHostFile("shared/cfg.txt"), "Size=12    \r\n");
    } else {
      EXPECT_NE(failure.find("it has a second name (a hard link)"), std::string::npos) << failure;
      EXPECT_TRUE(fs::exists(Host("shared/" + second)));
      EXPECT_EQ(ReadHostFile("shared/cfg.txt"), "Size=9     \r\n");
    }
  }
}

}  // namespace
