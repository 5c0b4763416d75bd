// The window's captions on Windows: access keys, the words a screen reader
// says, and an option caption cut to its room.
#include "app/win32/captions.h"

#include <gtest/gtest.h>

namespace {

// One caption and the text the function under test should turn it into.
struct Case {
  const wchar_t* caption;
  const wchar_t* expected;
};

TEST(CaptionsTest, TheButtonsWordsGetTheirAccessKeysAndOtherTextShowsItsAmpersands) {
  const Case cases[] = {
      {L"Next >>", L"&Next >>"},
      {L"Begin", L"&Begin"},
      {L"Finnish", L"&Finnish"},
      {L"<< Back", L"<< &Back"},
      {L"Set defaults", L"Set &defaults"},
      {L"Exit", L"E&xit"},
      {L"Salt & pepper", L"Salt && pepper"},
      {L"Next>>", L"Next>>"},
      {L"", L""},
  };
  // Streaming the caption after the check names the failing case in the report.
  for (const Case& c : cases) EXPECT_EQ(win32::WithAccessKey(c.caption), c.expected) << c.caption;
}

TEST(CaptionsTest, AScreenReaderHearsTheWordsWithoutArrows) {
  // A lone "<<" or ">>" is treated as an arrow, so ">>" leaves nothing to speak; "a < b" keeps its
  // single angle bracket.
  const Case cases[] = {
      {L"<< Back", L"Back"}, {L"Next >>", L"Next"}, {L"Finnish", L"Finish"},
      {L"Begin", L"Begin"},  {L"a < b", L"a < b"},  {L">>", L""},
  };
  for (const Case& c : cases) EXPECT_EQ(win32::SpokenCaption(c.caption), c.expected) << c.caption;
}

TEST(CaptionsTest, ACaptionWiderThanItsRoomEndsInAnEllipsis) {
  auto* font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  // 2000 is room enough for this short caption, so it stays whole; its ampersand is still doubled.
  const win32::Fitted whole = win32::FittedCaption(nullptr, font, L"Fish & chips", 2000);
  EXPECT_EQ(whole.shown, L"Fish && chips");
  EXPECT_FALSE(whole.cut);
  const std::wstring longCaption(200, L'W');
  // Two hundred wide letters cannot fit in 100, so the shown text is shortened and ends in three
  // dots.
  const win32::Fitted cut = win32::FittedCaption(nullptr, font, longCaption, 100);
  ASSERT_LT(cut.shown.size(), longCaption.size());
  EXPECT_EQ(cut.shown.substr(cut.shown.size() - 3), L"...");
  EXPECT_TRUE(cut.cut);
  EXPECT_EQ(win32::FittedCaption(nullptr, font, L"", 100).shown, L"");
}

}  // namespace
