// Reading a small regular file whole, and leaving everything else to the
// line reader without touching it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>

#include "platform/env.h"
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

// A host whose reads give at most three bytes each, as a read may on some
// file systems before the end of a file.
class ShortReadsEnv : public platform::EnvWrapper {
 public:
  using EnvWrapper::EnvWrapper;
  int Read(int fd, char* data, size_t size, int64_t offset, size_t& done) override {
    return EnvWrapper::Read(fd, data, std::min<size_t>(size, 3), offset, done);
  }
};

TEST_F(WholeFileTest, ReadsOnPastShortReadsToTheWholeFile) {
  WriteHostFile("prog/cfg.txt", "a=1\r\nb=22\r\n");
  ShortReadsEnv shortReads(platform::CurrentEnv());
  platform::UseEnv(&shortReads);
  platform::WholeFile file;
  const bool read = platform::ReadWholeFile(ProgramDir() + "\\cfg.txt", 100, file);
  platform::UseEnv(&shortReads.target());
  ASSERT_TRUE(read);
  EXPECT_EQ(file.bytes, "a=1\r\nb=22\r\n");
}

}  // namespace
