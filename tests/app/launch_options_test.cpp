// pickstep's command line: its own options first, the rest the script, and
// the choice between the window and the terminal.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "app/launch_options.h"

namespace {

// The table reads as the rule: leading words that start with "--" are ParseLaunchOptions' own
// options until the first other word or a bare "--", which is dropped; every remaining word is
// then joined with single spaces into the script. So {"s.txt", "--terminal"} leaves terminal false
// and the script "s.txt --terminal", and {"", "x"} gives " x" because an empty word still takes
// its place in the join.
TEST(LaunchOptionsTest, OptionsComeFirstAndTheRestNamesTheScript) {
  struct Case {
    std::vector<std::string> words;
    bool terminal;
    std::string answers;
    std::string script;
  } cases[] = {
      {{}, false, "", ""},
      {{"my", "script.txt"}, false, "", "my script.txt"},
      {{"--terminal", "s.txt"}, true, "", "s.txt"},
      {{"--answers", "a.txt", "--terminal"}, true, "a.txt", ""},
      {{"--answers=a b.txt", "s.txt"}, false, "a b.txt", "s.txt"},
      {{"s.txt", "--terminal"}, false, "", "s.txt --terminal"},  // options stand first only
      {{"--", "--terminal"}, false, "", "--terminal"},
      {{"", "x"}, false, "", " x"},  // joined as the command line always was
  };
  for (const Case& c : cases) {
    LaunchOptions options = ParseLaunchOptions(c.words);
    // The script goes into the failure message, so a mismatch names the case it came from.
    EXPECT_EQ(options.terminal, c.terminal) << c.script;
    EXPECT_EQ(options.answersFile, c.answers) << c.script;
    EXPECT_EQ(options.script, c.script);
  }
  EXPECT_TRUE(ParseLaunchOptions({"--help"}).help);
  // Both spellings of save-answers, a separate word and "=value", must give the same file and
  // leave the word after it as the script.
  for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
           {"--save-answers", "out.txt", "s.txt"}, {"--save-answers=out.txt", "s.txt"}}) {
    LaunchOptions options = ParseLaunchOptions(words);
    EXPECT_EQ(options.saveAnswersFile, "out.txt") << words[0];
    EXPECT_EQ(options.script, "s.txt") << words[0];
  }
}

// Each of these throws std::invalid_argument: a misspelt option, a file option with no following
// word or an empty value after "=", and an unknown option even after a known one.
TEST(LaunchOptionsTest, UnknownOptionsAndAMissingFileAreRefused) {
  for (std::vector<std::string> words :
       std::vector<std::vector<std::string>>{{"--termnal"},
                                             {"--answers"},
                                             {"--answers="},
                                             {"--save-answers"},
                                             {"--save-answers="},
                                             {"--terminal", "--x", "s.txt"}})
    EXPECT_THROW(ParseLaunchOptions(words), std::invalid_argument) << words[0];
}

// Asking puts the terminal first when one exists; otherwise a display means the window, and a
// terminal with no display means the terminal. With nothing usable the answer is kNone: asked,
// display and no terminal gives kNone, not the window.
TEST(LaunchOptionsTest, TheTerminalIsUsedWhenAskedForOrWhenThereIsNoDisplay) {
  struct Case {
    bool asked, display, terminal;
    FrontEnd expected;
  } cases[] = {
      {false, true, true, FrontEnd::kWindow},    {false, true, false, FrontEnd::kWindow},
      {false, false, true, FrontEnd::kTerminal}, {false, false, false, FrontEnd::kNone},
      {true, true, true, FrontEnd::kTerminal},   {true, false, true, FrontEnd::kTerminal},
      {true, true, false, FrontEnd::kNone},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChooseFrontEnd(c.asked, c.display, c.terminal), c.expected)
        << c.asked << c.display << c.terminal;
}

}  // namespace
