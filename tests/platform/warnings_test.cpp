// The warnings a program has not taken: kept oldest first until taken, and
// for a program that never takes them, only the newest, with a count of the
// ones dropped, so they cannot fill its memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/warnings.h"
#include "tests/support/scratch.h"

namespace {

class WarningsTest : public ScratchTest {};

TEST_F(WarningsTest, KeptUntilTakenThenGone) {
  platform::Warn("one");
  platform::Warn("two");
  EXPECT_EQ(platform::TakeWarnings(), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(platform::TakeWarnings(), std::vector<std::string>{});
}

TEST_F(WarningsTest, AProgramThatNeverTakesThemKeepsOnlyTheNewest) {
  const size_t extra = 5;
  for (size_t i = 0; i < platform::kMaxKeptWarnings + extra; ++i)
    platform::Warn("w" + std::to_string(i));
  std::vector<std::string> taken = platform::TakeWarnings();
  ASSERT_EQ(taken.size(), platform::kMaxKeptWarnings + 1);
  EXPECT_EQ(taken.front(), "5 earlier warnings were not kept");
  EXPECT_EQ(taken[1], "w" + std::to_string(extra));
  EXPECT_EQ(taken.back(), "w" + std::to_string(platform::kMaxKeptWarnings + extra - 1));
  platform::Warn("after");
  EXPECT_EQ(platform::TakeWarnings(), std::vector<std::string>{"after"});
}

}  // namespace
