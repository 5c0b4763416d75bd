// Reading a small regular file whole, leaving what it cannot take whole to
// the line reader, and failing as the line reader would.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/env.h"
#include "platform/failure.h"
#include "platform/file_number.h"
#include "platform/whole_file.h"
#include "tests/support/fault_env.h"
#include "tests/support/host_tools.h"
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

TEST_F(WholeFileTest, LeavesWhatItCannotTakeWholeToTheLineReader) {
  WriteHostFile("prog/big.txt", std::string(101, 'x'));
  WriteHostFile("prog/dir/inner", "");
  for (const char* name : {"big.txt", "missing.txt"}) {
    platform::WholeFile file;
    EXPECT_FALSE(platform::ReadWholeFile(ProgramDir() + "\\" + name, 100, file)) << name;
  }
  // A folder is no file to read: refused, as a FIFO is.
  platform::WholeFile file;
  EXPECT_THROW((void)platform::ReadWholeFile(ProgramDir() + "\\dir", 100, file), platform::Failure);
}

TEST_F(WholeFileTest, FailsOnAPipeAndOnAReadThatFails) {
  const test::NoRegularFile pipe = test::NoRegularFileIn(Host("prog"), "pipe");
  platform::WholeFile file;
  // A pipe without a writer must not hold the open.
  EXPECT_THROW((void)platform::ReadWholeFile(ProgramDir() + "\\" + pipe.name, 100, file),
               platform::Failure);
  EXPECT_FALSE(file.opened);
  WriteHostFile("prog/cfg.txt", "a=1\r\nb=22\r\n");
  test::FaultEnv host(platform::CurrentEnv());
  host.readMost = 3;
  host.readFailsAt = 6;
  platform::UseEnv(&host);
  EXPECT_THROW((void)platform::ReadWholeFile(ProgramDir() + "\\cfg.txt", 100, file),
               platform::Failure);
  platform::UseEnv(nullptr);
  EXPECT_TRUE(file.opened);
}

// A host whose reads give at most three bytes each, as a read may on some
// file systems before the end of a file.
class ShortReadsEnv : public platform::EnvWrapper {
 public:
  using EnvWrapper::EnvWrapper;
  platform::HostError Read(platform::FileHandle file, char* data, size_t size, int64_t offset,
                           size_t& done) override {
    return EnvWrapper::Read(file, data, std::min<size_t>(size, 3), offset, done);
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
