// How Windows path texts land on host files.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/modules.h"
#include "platform/append_file.h"
#include "platform/environment.h"
#include "platform/failure.h"
#include "platform/file_names.h"
#include "platform/host.h"
#include "platform/line_reader.h"
#include "platform/paths.h"
#include "tests/support/host_tools.h"
#include "tests/support/scratch.h"

namespace {

class HostPathsTest : public ScratchTest {};

// Drive letters map onto lower-case folders under the scratch root's drives folder, Z maps onto
// the host's root, and relative texts resolve under the work folder. Both slash kinds are accepted
// as separators.
TEST_F(HostPathsTest, DrivesMapOntoTheDriveRootAndZOntoTheHostRoot) {
  SKIP_ON_WINDOWS(
      "needs POSIX, not run on Windows: Linux paths mapped to drive letters; on Windows path texts "
      "are the host's own");
  const std::string drives = (root_ / "drives").string();
  const std::string work = (root_ / "work").string();
  struct Case {
    std::string windows, host;
  } cases[] = {
      {"C:\\FileLoc", drives + "/c/FileLoc"},
      {"c:/Prog/cfg.txt", drives + "/c/Prog/cfg.txt"},
      {"D:\\a\\b", drives + "/d/a/b"},
      {"Z:\\etc\\hosts", "/etc/hosts"},
      {"z:/", "/"},
      {"cfg.txt", work + "/cfg.txt"},
      {"sub\\x", work + "/sub/x"},
      {"\\tmp\\x", "/tmp/x"},  // rooted: the working directory's drive, here Z:
  };
  // Streaming the Windows text names the failing case in the report.
  for (const Case& c : cases) EXPECT_EQ(platform::HostPathOf(c.windows), c.host) << c.windows;
}

TEST_F(HostPathsTest, WindowsFormGivesDriveLettersBack) {
  SKIP_ON_WINDOWS(
      "needs POSIX, not run on Windows: Linux paths mapped to drive letters; on Windows path texts "
      "are the host's own");
  const std::string drives = (root_ / "drives").string();
  EXPECT_EQ(platform::WindowsFormOf(drives + "/c/FileLoc"), "C:\\FileLoc");
  // A drive's own folder gives the bare drive root, with its trailing backslash.
  EXPECT_EQ(platform::WindowsFormOf(drives + "/c"), "C:\\");
  EXPECT_EQ(platform::WindowsFormOf("/home/user/cfg.txt"), "Z:\\home\\user\\cfg.txt");
  // A folder under drives whose name is z is not read as drive Z. The drives folder itself is seen
  // through Z:, so the expected text is its Windows form with the "Z:" dropped, then the rest of
  // the path.
  EXPECT_EQ(platform::WindowsFormOf(drives + "/z/x"),
            "Z:" + platform::WindowsFormOf(drives).substr(2) + "\\z\\x");
}

TEST_F(HostPathsTest, DriveFoldersAreCreatedOtherFoldersAreNot) {
  // The drive folder drives/c is made on demand, so the first append succeeds.
  platform::AppendToFile("C:\\FileLoc", "a=1\r\n");
  EXPECT_EQ(ReadHostFile("drives/c/FileLoc"), "a=1\r\n");
  // A missing folder below a drive is not made: the append throws and leaves no folder behind.
  EXPECT_THROW(platform::AppendToFile("C:\\Missing\\cfg.txt", "a=1\r\n"), platform::Failure);
  EXPECT_FALSE(HostFileExists("drives/c/Missing"));
}

TEST_F(HostPathsTest, NamesMatchWithoutRegardToCaseWhenTheExactNameIsMissing) {
  WriteHostFile("drives/c/Prog/Settings.TXT", "x=1\r\n");
  // The lookup ignores case only once the exact name is missing. StoredFileName gives the stored
  // case of the last part, and FullPath gives the stored case of every part plus an upper-case
  // drive letter.
  EXPECT_TRUE(platform::FileExists("C:\\PROG\\settings.txt"));
  EXPECT_EQ(platform::StoredFileName("c:\\prog\\SETTINGS.txt"), "Settings.TXT");
  EXPECT_EQ(platform::FullPath("c:\\prog\\settings.txt"), "C:\\Prog\\Settings.TXT");
  // A new file in an existing folder of other case takes the case given.
  platform::AppendToFile("C:\\PROG\\New.txt", "y=2\r\n");
  EXPECT_TRUE(HostFileExists("drives/c/Prog/New.txt"));
}

TEST_F(HostPathsTest, AFolderIsNoFile) {
  WriteHostFile("drives/c/Dir/inner", "");
  // A folder under the name counts as no file, so its stored name is empty.
  EXPECT_FALSE(platform::FileExists("C:\\Dir"));
  EXPECT_EQ(platform::StoredFileName("C:\\Dir"), "");
}

TEST_F(HostPathsTest, ProgramDirectoryComesFromTheSettingOrTheExecutable) {
  EXPECT_EQ(platform::ProgramDirectory(), ProgramDir());
  platform::SetProgramDirHost((root_ / "drives" / "c" / "Prog").string());
  // A host folder set as the program directory is given back in Windows form.
  EXPECT_EQ(platform::ProgramDirectory(), "C:\\Prog");
  platform::SetProgramDirHost("");
  unsetenv("TALV_PROGRAM_DIR");
  ResetAllModules();
  // With the setting, the environment variable and the module state all cleared, the directory
  // comes from the executable, not the scratch one.
  EXPECT_NE(platform::ProgramDirectory(), ProgramDir());  // the test program's own folder
}

TEST_F(HostPathsTest, FolderVariablesHoldingHostPathsAreSeenInWindowsForm) {
  SKIP_ON_WINDOWS(
      "needs POSIX, not run on Windows: Linux paths mapped to drive letters; on Windows path texts "
      "are the host's own");
  setenv("TALV", test::HostText(root_ / "drives" / "t" / "Temp").c_str(), 1);
  // A host path held in a variable is turned into Windows form. A text already in Windows form
  // passes through unchanged, and an unset variable reads as empty.
  EXPECT_EQ(platform::Environment("TALV"), "T:\\Temp");
  setenv("TEMP", "/var/tmp", 1);
  EXPECT_EQ(platform::Environment("TEMP"), "Z:\\var\\tmp");
  setenv("TMP", "C:\\Temp", 1);
  EXPECT_EQ(platform::Environment("TMP"), "C:\\Temp");
  unsetenv("TMP");
  EXPECT_EQ(platform::Environment("TMP"), "");
}

TEST_F(HostPathsTest, RenameRefusesToReplaceAnExistingFile) {
  WriteHostFile("drives/c/a", "A");
  WriteHostFile("drives/c/b", "B");
  // Renaming onto an existing name throws, and the target keeps its bytes.
  EXPECT_THROW(platform::RenameFile("C:\\a", "C:\\b"), platform::Failure);
  EXPECT_EQ(ReadHostFile("drives/c/b"), "B");
  platform::RenameFile("C:\\a", "C:\\c");
  EXPECT_EQ(ReadHostFile("drives/c/c"), "A");
}

TEST_F(HostPathsTest, FileNumbersAreTheLowestFreeFromOne) {
  WriteHostFile("drives/c/f", "x\r\n");
  platform::LineReader first("C:\\f");
  {
    platform::LineReader second("C:\\f");
    EXPECT_EQ(first.fileNumber(), 1);
    EXPECT_EQ(second.fileNumber(), 2);
  }
  platform::AppendFile third("C:\\g");
  // The second reader's number is freed at the end of its scope, so the next opened file takes 2
  // while the first still holds 1.
  EXPECT_EQ(third.fileNumber(), 2);
}

TEST_F(HostPathsTest, FailuresNameTheActionThePathAndTheReason) {
  try {
    platform::LineReader reader("C:\\nowhere\\cfg.txt");
    FAIL();
  } catch (const platform::Failure& f) {
    EXPECT_EQ(f.action(), "open for reading");
    EXPECT_EQ(f.path(), "C:\\nowhere\\cfg.txt");
    // The reason is the host's error text for the missing folder.
    EXPECT_EQ(f.reason(), "No such file or directory");
  }
}

}  // namespace
