// The databank lock and the whole-file writes around it: the lock excludes
// other opens, passes to the file that a rebuild puts in place, is shared by
// nested users in one process; creation and swap files are exclusive.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "databank/lock.h"
#include "databank/paths.h"
#include "databank/rewrite.h"
#include "databank/set.h"
#include "databank/state.h"
#include "platform/failure.h"
#include "tests/support/host_tools.h"
#include "tests/support/scratch.h"

namespace {

namespace fs = std::filesystem;

class DatabankLockTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    Data::DataInit();
    path_ = ProgramDir() + "\\cfg.txt";
  }

  // Whether another process could lock the file that now has the name.
  bool FreeForOthers() const { return test::FreeForAnotherOpen(Host("prog/cfg.txt")); }

  size_t FilesIn(const char* folder) const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(Host(folder)), {}));
  }

  std::string path_;
};

TEST_F(DatabankLockTest, TheLockExcludesOthersAndPassesToTheRebuiltFile) {
  WriteDatabank("cfg.txt", "Colour=Red\r\n");
  EXPECT_TRUE(FreeForOthers());
  {
    Data::DatabankLock lock(path_);
    EXPECT_TRUE(lock.exists());
    EXPECT_FALSE(FreeForOthers());
    // Set takes the lock again inside: shared, not waited for.
    std::string value = "Dark blue";
    Data::Set("cfg.txt", "Colour", value);
    EXPECT_EQ(ReadDatabank("cfg.txt"), "Colour=Dark blue\r\n");
    EXPECT_FALSE(FreeForOthers());  // the new file is locked as well
    EXPECT_EQ(Data::DatabankLock::HeldFor(path_), &lock);
  }
  EXPECT_TRUE(FreeForOthers());
  EXPECT_EQ(Data::DatabankLock::HeldFor(path_), nullptr);
}

TEST_F(DatabankLockTest, AMissingDatabankIsCreatedOnlyWhereNoneExists) {
  {
    Data::DatabankLock lock(path_);
    EXPECT_FALSE(lock.exists());
    EXPECT_TRUE(Data::CreateDatabankFile(path_, "Colour=Red\r\n", lock));
    EXPECT_TRUE(lock.exists());
    EXPECT_FALSE(FreeForOthers());
  }
  Data::DatabankLock late(ProgramDir() + "\\other.txt");
  WriteDatabank("other.txt", "Size=9\r\n");  // another writer was first
  EXPECT_FALSE(Data::CreateDatabankFile(ProgramDir() + "\\other.txt", "Colour=Red\r\n", late));
  EXPECT_EQ(ReadDatabank("other.txt"), "Size=9\r\n");
  EXPECT_EQ(ReadDatabank("cfg.txt"), "Colour=Red\r\n");
  EXPECT_EQ(FilesIn("prog"), 2u);  // no private file left behind
}

// A rewrite that copies every line and adds one.
Data::Fill KeepAllAndAdd(const std::string& path, const std::string& line) {
  return Data::CopyKeptLines(
      path, [](std::string_view) { return true; }, line);
}

TEST_F(DatabankLockTest, ATakenSwapNameIsNamedAgainUntilAFreeOneIsTaken) {
  WriteDatabank("cfg.txt", "Colour=Red\r\nSize=9\r\n");
  WriteHostFile("tmp/taken.TMP", "another writer's\r\n");
  int asked = 0;
  Data::RewriteFileNumbers numbers;
  {
    Data::DatabankLock lock(path_);
    Data::RewriteFile(
        path_, lock.file(),
        [&] { return Data::state().TempDir + (++asked == 1 ? "\\taken.TMP" : "\\free.TMP"); },
        KeepAllAndAdd(path_, "Shape=round"), lock.Adopter(), &numbers);
    EXPECT_FALSE(FreeForOthers());  // the new file is locked from the start
  }
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(numbers.newFile, 1);
  EXPECT_EQ(numbers.presentFile, 2);
  EXPECT_EQ(ReadDatabank("cfg.txt"), "Colour=Red\r\nSize=9\r\nShape=round\r\n");
  EXPECT_EQ(ReadHostFile("tmp/taken.TMP"), "another writer's\r\n");
  EXPECT_EQ(FilesIn("tmp"), 1u);
  EXPECT_EQ(FilesIn("prog"), 1u);
}

TEST_F(DatabankLockTest, AFailedRewriteLeavesTheFileAndFreesTheSwapName) {
  WriteDatabank("cfg.txt", "Colour=Red\r\n");
  Data::DatabankLock lock(path_);
  auto failing = [](const platform::FileLock*, platform::StagedFile& fresh,
                    Data::RewriteFileNumbers&) {
    fresh.Write("half of it");
    platform::Fail("copy", "", "refused");
  };
  EXPECT_THROW(Data::RewriteFile(
                   path_, lock.file(), [] { return Data::state().TempDir + "\\swap.TMP"; }, failing,
                   lock.Adopter()),
               platform::Failure);
  EXPECT_EQ(ReadDatabank("cfg.txt"), "Colour=Red\r\n");
  EXPECT_EQ(FilesIn("tmp"), 0u);
  EXPECT_EQ(FilesIn("prog"), 1u);
}

}  // namespace
