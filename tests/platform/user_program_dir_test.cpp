// Where an installed copy keeps its files: the executable's folder while the
// user may write there, otherwise a per-user folder seeded from the package.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/user_program_dir.h"
#include "tests/support/scratch.h"

namespace fs = std::filesystem;

namespace {

class UserProgramDirTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    WriteHostFile("usr/share/pickstep/Default.txt", "Intro=Hello\r\n");
    WriteHostFile("usr/share/pickstep/Sample.cfg", "");
    fs::create_directories(Host("usr/bin"));
  }

  std::string Bin() const { return Host("usr/bin").string(); }
  std::string Share() const { return Host("usr/share/pickstep").string(); }
  std::string User() const { return Host("home/.local/share/pickstep").string(); }

  std::string Choose(bool writable) const {
    return platform::ChooseProgramDir(Bin(), writable, User(), Share());
  }
};

TEST_F(UserProgramDirTest,
       TheExecutablesFolderServesWhileTheUserMayWriteThereAndItIsNoInstalledCopy) {
  WriteHostFile("usr/bin/Default.txt", "Intro=Build tree\r\n");  // a build tree or a copied folder
  EXPECT_EQ(Choose(true), Bin());
  EXPECT_FALSE(HostFileExists("home/.local"));
  fs::remove_all(Host("usr/share"));  // a plain folder with no package beside it
  fs::remove(Host("usr/bin/Default.txt"));
  EXPECT_EQ(Choose(true), Bin());
}

TEST_F(UserProgramDirTest, AFolderTheUserMayNotWriteOrAnInstalledCopyMovesToASeededUserFolder) {
  for (bool writable : {false, true}) {  // true: root running the package's copy
    fs::remove_all(Host("home"));
    EXPECT_EQ(Choose(writable), User()) << writable;
    EXPECT_EQ(ReadHostFile("home/.local/share/pickstep/Default.txt"), "Intro=Hello\r\n");
    EXPECT_TRUE(HostFileExists("home/.local/share/pickstep/Sample.cfg"));
  }
  // Only the seed files arrive: no staging copies are left behind.
  int files = 0;
  for (const auto& entry : fs::directory_iterator(Host("home/.local/share/pickstep"))) {
    EXPECT_TRUE(entry.path().filename() == "Default.txt" || entry.path().filename() == "Sample.cfg")
        << entry.path();
    ++files;
  }
  EXPECT_EQ(files, 2);
}

// Any program that links the store may run from the host's program folders
// (python3 from /usr/bin); run as root it may write there, but its bare
// databank names and logs go to the user's folder all the same. Only the
// name is looked at: nothing is written to or read from those folders.
TEST_F(UserProgramDirTest, TheHostsProgramFoldersAreNeverTheProgramsDirectory) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX's program folders (/usr/bin, ...); on Windows the installed copy is told "
                  "by its share folder and by the folder's access list";
#endif
  const std::string noPackage = Host("no-package").string();
  for (const char* folder : {"/usr/bin", "/bin", "/usr/local/bin", "/usr/sbin", "/usr/bin/"})
    EXPECT_EQ(platform::ChooseProgramDir(folder, true, User(), noPackage), User()) << folder;
  for (const char* folder : {"/usr/bin/tools", "/opt/app/bin", "/usr/lib/pickstep"})
    EXPECT_EQ(platform::ChooseProgramDir(folder, true, User(), noPackage), folder) << folder;
}

TEST_F(UserProgramDirTest, TheUsersFilesAreNeverReplacedOnlyMissingOnesAreSeeded) {
  WriteHostFile("home/.local/share/pickstep/Sample.cfg", "Language=NL\r\n");
  WriteHostFile("home/.local/share/pickstep/Database_IO.log", "a line\r\n");
  EXPECT_EQ(Choose(false), User());
  EXPECT_EQ(ReadHostFile("home/.local/share/pickstep/Sample.cfg"), "Language=NL\r\n");
  EXPECT_EQ(ReadHostFile("home/.local/share/pickstep/Database_IO.log"), "a line\r\n");
  EXPECT_EQ(ReadHostFile("home/.local/share/pickstep/Default.txt"), "Intro=Hello\r\n");
}

TEST_F(UserProgramDirTest, ASeededCopyIsTheUsersToWriteEvenWhenThePackagesFileIsReadOnly) {
  fs::permissions(Host("usr/share/pickstep/Sample.cfg"),
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  ASSERT_EQ(Choose(false), User());
  const fs::perms perms = fs::status(Host("home/.local/share/pickstep/Sample.cfg")).permissions();
  EXPECT_NE(perms & fs::perms::owner_write, fs::perms::none);
}

TEST_F(UserProgramDirTest, WithoutASeedFolderTheUserFolderIsMadeEmpty) {
  fs::remove_all(Host("usr/share"));
  EXPECT_EQ(Choose(false), User());
  EXPECT_TRUE(fs::is_directory(Host("home/.local/share/pickstep")));
  EXPECT_FALSE(HostFileExists("home/.local/share/pickstep/Default.txt"));
}

TEST_F(UserProgramDirTest, AUserFolderThatCannotBeMadeLeavesTheExecutablesFolder) {
  WriteHostFile("home/.local", "a file where a folder belongs");
  EXPECT_EQ(Choose(false), Bin());
}

TEST_F(UserProgramDirTest, TheUserFolderFollowsTheXdgDataHome) {
#ifdef _WIN32
  GTEST_SKIP() << "the XDG data home is POSIX's; on Windows the folder is %LOCALAPPDATA%\\pickstep";
#endif
  const std::string home = Host("home").string();
  const char* before = std::getenv("XDG_DATA_HOME");
  const std::string saved = before ? before : "";
  struct Case {
    const char* dataHome;  // nullptr: unset
    std::string folder;
  } cases[] = {
      {nullptr, home + "/.local/share/pickstep"},
      {"", home + "/.local/share/pickstep"},
      {"relative/data", home + "/.local/share/pickstep"},  // not absolute: ignored
      {"/srv/data", "/srv/data/pickstep"},
  };
  for (const Case& c : cases) {
    if (c.dataHome)
      setenv("XDG_DATA_HOME", c.dataHome, 1);
    else
      unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(platform::UserProgramDirHost(), c.folder) << (c.dataHome ? c.dataHome : "unset");
  }
  if (before)
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
}

TEST_F(UserProgramDirTest, TheSeedFolderLiesInTheSharedDataBesideTheExecutablesFolder) {
#ifdef _WIN32
  GTEST_SKIP() << "host paths with \"/\" between folders; Windows writes them with \"\\\\\"";
#endif
  EXPECT_EQ(platform::InstalledShareDirHost("/usr/bin"), "/usr/share/pickstep");
  EXPECT_EQ(platform::InstalledShareDirHost("/opt/talv/bin"), "/opt/talv/share/pickstep");
  EXPECT_TRUE(platform::FolderWritable(Bin()));
  EXPECT_FALSE(platform::FolderWritable(Host("missing").string()));
}

}  // namespace
