// Reading a small regular file whole, and leaving everything else to the
// line reader without touching it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/whole_file.h"
#include "tests/support/scratch.h"

namespace {

class WholeFileTest : public ScratchTest {};

TEST_F(WholeFileTest, ReadsARegularFileWholeUnderAFileNumber) {
  WriteHostFile("prog/cfg.txt", "a=1\r\nb=2");
  platform::WholeFile file;
  ASSERT_TRUE(platform::ReadWholeFile(ProgramDir() + "\\CFG.TXT", 100, file));  // any case
  EXPECT_EQ(file.bytes, "a=1\r\nb=2");
  EXPECT_EQ(file.info.length, 8u);
  EXPECT_TRUE(file.info.isRegular());
  EXPECT_EQ(file.fileNumber, 1);
  platform::FileNumber next;  // the number was given back
  EXPECT_EQ(next.value(), 1);
}

TEST_F(WholeFileTest, LeavesEverythingElseToTheLineReader) {
  WriteHostFile("prog/big.txt", std::string(101, 'x'));
  WriteHostFile("prog/dir/inner", "");
  ASSERT_EQ(mkfifo(Host("prog/pipe").c_str(), 0600), 0);
  for (const char* name : {"big.txt", "dir", "missing.txt", "pipe"}) {
    platform::WholeFile file;
    // A pipe without a writer must not hold the open.
    EXPECT_FALSE(platform::ReadWholeFile(ProgramDir() + "\\" + name, 100, file)) << name;
  }
}

}  // namespace
