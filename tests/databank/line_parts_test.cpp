// The scans that test a line by its key and value parts: a value fed in
// pieces is judged as the whole value, and FindEntry and FindSerial find
// what they look for across the cut of a long line.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "databank/line_parts.h"
#include "databank/paths.h"
#include "databank/serial.h"
#include "databank/state.h"
#include "databank/text.h"
#include "platform/block_sizes.h"
#include "tests/support/scratch.h"

namespace {

// Whether test passes value fed as the given pieces.
bool PassesInPieces(Data::ValueTest& test, const std::vector<std::string_view>& pieces) {
  test.Start();
  for (std::string_view piece : pieces) test.Feed(piece);
  return test.Passed();
}

// Every cut of value into three pieces, and value a byte at a time.
std::vector<std::vector<std::string_view>> Cuts(std::string_view value) {
  std::vector<std::vector<std::string_view>> cuts;
  for (size_t i = 0; i <= value.size(); ++i)
    for (size_t j = i; j <= value.size(); ++j)
      cuts.push_back({value.substr(0, i), value.substr(i, j - i), value.substr(j)});
  std::vector<std::string_view> bytes;
  for (size_t i = 0; i < value.size(); ++i) bytes.push_back(value.substr(i, 1));
  cuts.push_back(bytes);
  return cuts;
}

TEST(LinePartsTest, AValueInPiecesIsJudgedAsTheWholeValue) {
  const char* values[] = {"",     "   ",      "abc",    " ABC ",    "xxabcxx",  "ab",
                          "a bc", "  aBc  d", "ababac", "ab abc  ", "\xe9t\xe9"};
  const char* texts[] = {"", " ", "abc", " ABC ", "a", "bab", "abac", "c  d", "aBc", "\xc9T\xc9"};
  for (std::string_view value : values) {
    for (std::string_view text : texts) {
      SCOPED_TRACE("value [" + std::string(value) + "], text [" + std::string(text) + "]");
      const bool contains = text::ContainsIgnoringCase(value, text::TrimView(text));
      const bool equals = text::SameKey(value, text);
      Data::ValueContains containsTest(text::TrimView(text));
      Data::ValueEquals equalsTest(text);
      for (const auto& pieces : Cuts(value)) {
        EXPECT_EQ(PassesInPieces(containsTest, pieces), contains);
        EXPECT_EQ(PassesInPieces(equalsTest, pieces), equals);
      }
    }
  }
}

class LongLinePartsTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    Data::DataInit();
    db_ = ProgramDir() + "\\parts.txt";
  }
  std::string db_;
};

// A line longer than the reader's block and what it holds of a line is
// handed out by its first part; what is looked for may lie across the end
// of that part, or the key may run past it.
TEST_F(LongLinePartsTest, FindsAcrossTheCutOfALongLine) {
  const size_t held = platform::kHeldLineBytes;
  const size_t beyond = held + platform::kLineBlockBytes;
  const std::string longKey(beyond, 'K');
  WriteDatabank("parts.txt", "Across=" + std::string(held - 10, 'a') + "needle" +
                                 std::string(beyond, 'a') + "\r\n" + longKey +
                                 "=value\r\nPadded=" + std::string(beyond, ' ') +
                                 "Wanted  \r\nOther=" + std::string(beyond, 'w') + "Wanted\r\n");
  EXPECT_EQ(Data::FindEntry(db_, "NEEDLE"), "Across");
  EXPECT_EQ(Data::FindEntry(db_, "value"), longKey);
  EXPECT_EQ(Data::FindEntry(db_, "needle!"), "");
  EXPECT_EQ(Data::FindSerial(db_, "KKK", "VALUE"), longKey);
  EXPECT_EQ(Data::FindSerial(db_, "", "wanted"), "Padded");
  EXPECT_EQ(Data::FindSerial(db_, "Other", "wanted"), "");
}

}  // namespace
