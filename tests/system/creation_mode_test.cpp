// Files that the system makes honour the user's creation mask (umask), and a
// rewrite where other users may write leaves the file no more open than the
// mask allows, whatever mode the file had; in the user's own folders a
// rewrite keeps the mode the user gave the file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "databank/set.h"
#include "interface/entries.h"
#include "platform/paths.h"
#include "status/registry.h"
#include "tests/support/scratch.h"

namespace fs = std::filesystem;

namespace {

class CreationModeTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    saved_ = ::umask(022);
  }
  void TearDown() override {
    ::umask(saved_);
    ScratchTest::TearDown();
  }
  unsigned ModeOf(const std::string& relative) const {
    struct stat st;
    EXPECT_EQ(::stat(Host(relative).c_str(), &st), 0) << relative;
    return st.st_mode & 07777u;
  }

  mode_t saved_ = 022;
};

TEST_F(CreationModeTest, NewDatabanksRegistryLogsAndInterfaceFilesHonourTheMask) {
  for (mode_t mask : {022, 027, 077}) {
    SCOPED_TRACE(mask);
    // A fresh world for each mask.
    ScratchTest::TearDown();
    ScratchTest::SetUp();
    ::umask(mask);
    LogsOn();
    std::string value = "Red";
    Data::Set("cfg.txt", "Colour", value);
    STATUS::RegisterApplication("Pickstep");
    std::string orders = ProgramDir() + "\\Orders.txt";
    File::WriteEntry(orders, "an entry");
    for (const char* made :
         {"prog/cfg.txt", "tmp/STATUS", "prog/Database_IO.log", "prog/STATUS.log",
          "prog/BXQ_use.log", "prog/Orders.txt", "drives/c/FileLoc"})
      EXPECT_EQ(ModeOf(made), 0666u & ~mask) << made;
  }
}

TEST_F(CreationModeTest, ARewriteWhereOthersMayWriteIsNoMoreOpenThanTheMask) {
  const fs::perms everyone = fs::perms::owner_read | fs::perms::owner_write |
                             fs::perms::group_read | fs::perms::group_write |
                             fs::perms::others_read | fs::perms::others_write;
  fs::permissions(Host("tmp"), fs::perms::all | fs::perms::sticky_bit);
  struct Case {
    const char* folder;
    unsigned after;
  } cases[] = {{"tmp", 0644u}, {"prog", 0666u}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    WriteHostFile(std::string(c.folder) + "/cfg.txt", "Colour=Red\r\n");
    fs::permissions(Host(std::string(c.folder) + "/cfg.txt"), everyone);
    std::string value = "a value longer than its room";
    Data::Set(platform::WindowsFormOf(Host(std::string(c.folder) + "/cfg.txt").string()), "Colour",
              value);
    EXPECT_EQ(ReadHostFile(std::string(c.folder) + "/cfg.txt"),
              "Colour=a value longer than its room\r\n");
    EXPECT_EQ(ModeOf(std::string(c.folder) + "/cfg.txt"), c.after);
  }
}

}  // namespace
