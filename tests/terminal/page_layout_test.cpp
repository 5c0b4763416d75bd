// The terminal page without a terminal: wrapping, where the parts of a page
// land at a given size, what a click or a key presses.
#include <curses.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/terminal/keys.h"
#include "app/terminal/page_layout.h"

namespace terminal {
namespace {

using Lines = std::vector<std::string>;

TEST(WrapTest, BreaksAtSpacesAndSplitsWordsLongerThanALine) {
  struct Case {
    const char* text;
    int width;
    Lines lines;
  } cases[] = {
      {"", 10, {}},
      {"   ", 10, {}},
      {"one two three", 7, {"one two", "three"}},
      {"one two three", 13, {"one two three"}},
      {"  one   two  ", 20, {"one two"}},
      {"abcdefghij kl", 4, {"abcd", "efgh", "ij", "kl"}},
      {"a b", 0, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Wrap(c.text, c.width), c.lines) << c.text;
}

TEST(WrapTest, ControlCharactersAreShownAsSpaces) {
  EXPECT_EQ(Printable("a\tb\x1b[2Jc\x7f\x81\xe9"), "a b [2Jc  \xe9");
}

HeadlessView Page() {
  HeadlessView page;
  page.caption = "TALV Pickstep v100";
  page.phase = "Step 2/4:";
  page.text = "How often should the sample application save your work by itself?";
  const char* captions[] = {"Every minute", "Every 5 minutes", "Every 15 minutes", "Never", ""};
  for (int k = 0; k < kOptionCount; ++k) {
    page.options[k].caption = captions[k];
    page.options[k].visible = *captions[k] != '\0';
  }
  page.selected = 1;
  page.defaultsTag = "B";
  return page;
}

// The page as the terminal would show it, one text a row.
Lines Rows(const std::vector<Piece>& pieces, int width, int height) {
  Lines rows(height, std::string(width, ' '));
  for (const Piece& p : pieces) {
    EXPECT_LE(p.column + static_cast<int>(p.text.size()), width) << p.text;
    rows.at(p.row).replace(p.column, p.text.size(), p.text);
  }
  for (std::string& row : rows) row.erase(row.find_last_not_of(' ') + 1);
  return rows;
}

TEST(LayOutPageTest, TheButtonsKeepTheirRowsAtTheBottom) {
  for (int height : {14, 24, 50}) {
    Lines rows = Rows(LayOutPage(Page(), 80, height), 80, height);
    EXPECT_EQ(rows[height - 5], "   [ Set defaults ]") << height;
    EXPECT_EQ(rows[height - 3], " [ << Back ]  [ Next >> ]  [ Exit ]") << height;
    EXPECT_EQ(rows[height - 1].substr(0, 16), " Up/Down choose ") << height;
  }
}

TEST(LayOutPageTest, ADisabledBackAndHiddenControlsCannotBeClicked) {
  HeadlessView page = Page();
  page.backEnabled = false;
  page.defaultsVisible = false;
  auto pieces = LayOutPage(page, 80, 24);
  Lines rows = Rows(pieces, 80, 24);
  EXPECT_EQ(rows[21], "   << Back    [ Next >> ]  [ Exit ]");
  EXPECT_EQ(rows[19], "");
  EXPECT_EQ(TargetAt(pieces, 21, 4), Target{});
  EXPECT_EQ(TargetAt(pieces, 21, 16), Target{Target::Kind::kNext});
  EXPECT_EQ(TargetAt(pieces, 21, 30), Target{Target::Kind::kExit});
  EXPECT_EQ(TargetAt(pieces, 6, 5), (Target{Target::Kind::kOption, 1}));
  EXPECT_EQ(TargetAt(pieces, 6, 40), Target{});  // past the caption's end
}

TEST(LayOutPageTest, ALongCaptionWrapsUnderItsOwnText) {
  HeadlessView page = Page();
  page.text = "Often?";
  page.options[0].caption = "Every single minute of the day and night";
  Lines rows = Rows(LayOutPage(page, 30, 20), 30, 20);
  EXPECT_EQ(rows[5], "   ( ) Every single minute of");
  EXPECT_EQ(rows[6], "       the day and night");
  EXPECT_EQ(rows[7], "   (*) Every 5 minutes");
}

// A page taller than the terminal starts at its top under the heading, which
// stays; the text and options scroll, with a line that says there is more.
TEST(LayOutPageTest, ATallPageScrollsUnderItsHeading) {
  HeadlessView page = Page();
  page.text = "Words " + std::string(100, 'x') + " end.";  // 5 lines at 30 columns
  page.selected = 3;
  // Rows 2 to 8 are the top part, the heading on row 2; Set defaults is on 10.
  constexpr int kHeight = 14;
  Scroll scroll;
  Lines rows = Rows(LayOutPage(page, 30, kHeight, scroll), 30, kHeight);
  EXPECT_EQ(rows[2], " Step 2/4:");
  EXPECT_EQ(rows[3], " Words");
  EXPECT_EQ(rows[7], " xxxxxxxxxxxxxxxx end.");
  EXPECT_EQ(rows[8], " v more below: PgDn");
  EXPECT_EQ(rows[10], "   [ Set defaults ]");
  EXPECT_EQ(scroll.rows, 5);

  scroll.first += scroll.rows - 1;  // a page down keeps its last line in view
  rows = Rows(LayOutPage(page, 30, kHeight, scroll), 30, kHeight);
  EXPECT_EQ(rows[2], " Step 2/4:");
  EXPECT_EQ(rows[3], " ^ more above: PgUp");
  EXPECT_EQ(rows[4], " xxxxxxxxxxxxxxxx end.");
  EXPECT_EQ(rows[6], "   ( ) Every minute");
  EXPECT_EQ(rows[8], " v more below: PgDn");

  scroll.first = 1000;  // End: the last line shows, and nothing is below it
  rows = Rows(LayOutPage(page, 30, kHeight, scroll), 30, kHeight);
  EXPECT_EQ(rows[3], " ^ more above: PgUp");
  EXPECT_EQ(rows[8], "   (*) Never");
  EXPECT_EQ(scroll.first + scroll.rows, 10);  // 5 lines of text, a blank, 4 options
}

// A choice made by key brings the chosen option into view; a click on a
// "more" line scrolls.
TEST(LayOutPageTest, TheChosenOptionIsBroughtIntoViewWhenAsked) {
  HeadlessView page = Page();
  page.text = "Words " + std::string(100, 'x') + " end.";
  page.selected = 3;
  Scroll scroll{0, true};
  auto pieces = LayOutPage(page, 30, 14, scroll);
  Lines rows = Rows(pieces, 30, 14);
  EXPECT_EQ(rows[8], "   (*) Never");
  EXPECT_EQ(TargetAt(pieces, 3, 3), Target{Target::Kind::kPageUp});
  page.selected = 0;
  scroll.showChosen = true;
  rows = Rows(LayOutPage(page, 30, 14, scroll), 30, 14);
  EXPECT_EQ(rows[5], "   (*) Every minute");
  EXPECT_EQ(TargetAt(LayOutPage(page, 30, 14), 8, 3), Target{Target::Kind::kPageDown});
}

// The smallest terminal: the buttons take their rows, and the rows left show
// the heading and the start of the text, not empty rows.
TEST(LayOutPageTest, TheSmallestTerminalShowsTheHeadingAndTheText) {
  HeadlessView page = Page();
  page.defaultsVisible = false;
  Lines rows = Rows(LayOutPage(page, kMinWidth, kMinHeight), kMinWidth, kMinHeight);
  EXPECT_EQ(rows[2], " Step 2/4:");
  EXPECT_EQ(rows[3], " How often should the");
  EXPECT_EQ(rows[5], " save your work by");
  EXPECT_EQ(rows[6], " v more below: PgDn");
  EXPECT_EQ(rows[8], " [ << Back ]");
}

TEST(LayOutPageTest, ATooSmallTerminalAsksToBeLarger) {
  Lines rows = Rows(LayOutPage(Page(), kMinWidth - 1, 12), kMinWidth - 1, 12);
  EXPECT_EQ(rows[0], "TALV Pickstep v100");
  EXPECT_EQ(rows[2], "Please make the");
  EXPECT_TRUE(Rows(LayOutPage(Page(), 0, 0), 0, 0).empty());
}

TEST(KeysTest, EachKeyPressesItsControl) {
  const HeadlessView page = Page();
  struct Case {
    int key;
    Target target;
  } cases[] = {
      {KEY_DOWN, {Target::Kind::kOption, 2}},
      {KEY_RIGHT, {Target::Kind::kOption, 2}},
      {KEY_UP, {Target::Kind::kOption, 0}},
      {KEY_LEFT, {Target::Kind::kOption, 0}},
      {'\n', {Target::Kind::kNext}},
      {KEY_ENTER, {Target::Kind::kNext}},
      {KEY_BACKSPACE, {Target::Kind::kBack}},
      {127, {Target::Kind::kBack}},
      {8, {Target::Kind::kBack}},
      {'d', {Target::Kind::kDefaults}},
      {27, {Target::Kind::kExit}},
      {'q', {Target::Kind::kExit}},
      {KEY_PPAGE, {Target::Kind::kPageUp}},
      {KEY_NPAGE, {Target::Kind::kPageDown}},
      {KEY_HOME, {Target::Kind::kTop}},
      {KEY_END, {Target::Kind::kEnd}},
      {'x', {}},
      {' ', {}},
  };
  for (const Case& c : cases) EXPECT_EQ(TargetForKey(page, c.key), c.target) << c.key;
}

TEST(KeysTest, TheArrowsMoveAmongVisibleOptionsAndStopAtTheEnds) {
  HeadlessView page = Page();
  page.options[2].visible = false;
  EXPECT_EQ(NeighbourOption(page, 1), 3);  // over the hidden C
  page.selected = 3;
  EXPECT_EQ(NeighbourOption(page, 1), -1);
  page.selected = 0;
  EXPECT_EQ(NeighbourOption(page, -1), -1);
  // A choice left from another page and hidden on this one.
  page.selected = 4;
  EXPECT_EQ(NeighbourOption(page, 1), 0);
  EXPECT_EQ(NeighbourOption(page, -1), 3);
  for (auto& option : page.options) option.visible = false;
  EXPECT_EQ(NeighbourOption(page, 1), -1);
  EXPECT_EQ(TargetForKey(page, KEY_DOWN), Target{});
}

}  // namespace
}  // namespace terminal
