// Text for a Windows console: UTF-8 handed on as UTF-16, whole characters
// only, at line ends and flushes.
#include "tools/console/console_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

struct Sink {
  std::vector<std::wstring> parts;
  tools::WideTextBuffer buffer{[this](std::wstring_view text) { parts.emplace_back(text); }};
  std::ostream stream{&buffer};
};

TEST(WideTextBufferTest, LinesGoOnWholeAndACharacterSplitAcrossWritesWaitsForItsRest) {
  Sink sink;
  sink.stream << "Caf\xC3";  // the first byte of é
  sink.stream.flush();
  EXPECT_EQ(sink.parts, std::vector<std::wstring>{L"Caf"});
  sink.stream << "\xA9 \xE2\x82\xAC 5\n";
  sink.stream << "\xF0\x9F\x98";
  sink.stream.flush();
  sink.stream << "\x80" << std::flush;
  const std::vector<std::wstring> expected{L"Caf", L"\u00E9 \u20AC 5\n", L"\U0001F600"};
  EXPECT_EQ(sink.parts, expected);
}

TEST(WideTextBufferTest, NothingIsHandedOnBeforeALineEndOrAFlush) {
  Sink sink;
  sink.stream << "value";
  EXPECT_TRUE(sink.parts.empty());
  sink.stream << '\n';
  EXPECT_EQ(sink.parts, std::vector<std::wstring>{L"value\n"});
}

}  // namespace
