// The mistakes talvdb check-script lists: each with its step and key, and
// none for a script without them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/script_check.h"
#include "tests/support/scratch.h"

namespace {

// Check writes the script into the working directory and turns each mistake CheckScript finds into
// its Describe text, so a case compares plain lines in the order they are found.
class ScriptCheckTest : public ScratchTest {
 protected:
  std::vector<std::string> Check(const std::string& script) {
    WriteHostFile("work/s.txt", script);
    std::vector<std::string> lines;
    for (const Wizard::ScriptMistake& m : Wizard::CheckScript("s.txt"))
      lines.push_back(Wizard::Describe(m));
    return lines;
  }
};

using Lines = std::vector<std::string>;

TEST_F(ScriptCheckTest, EachMistakeNamesItsStepAndKey) {
  WriteDatabank("Known.cfg", "");
  // C:\FileLoc maps the name Mapped, so the second case's File1=Mapped counts as a known target
  // although no such file is written anywhere.
  WriteHostFile("drives/c/FileLoc", "Mapped=C:\\Elsewhere.cfg\r\n");
  const std::string step1 = "Intro=Hi\r\nText1=a\r\nFile1=Known.cfg\r\nOptionA1=x\r\n";
  // nowhere begins with the 13 characters "step 1, File1", so the step-0 case reuses its tail
  // after "step 0, File0".
  const std::string nowhere =
      "step 1, File1: the target databank Nowhere.cfg does not exist and C:\\FileLoc does not "
      "name it; nothing is written on this step";
  // Each case pairs a script with the exact mistakes expected. A letter past E is listed once per
  // key, whatever the key's case (effectz1 as well as OptionF1), while OptionFoo, which carries no
  // step number, is not listed.
  struct Case {
    std::string script;
    Lines mistakes;
  } cases[] = {
      {step1, {}},
      {"Intro=Hi\r\nText1=a\r\nFile1=Mapped\r\n", {}},  // C:\FileLoc names it
      {step1 + "OptionF1=y\r\neffectz1=2\r\nOptionFoo=3\r\n",
       {"step 1, OptionF1: a step shows options A to E only; this is never used",
        "step 1, effectz1: a step shows options A to E only; this is never used"}},
      {step1 + "Text2=Caf\xC3\xA9\r\nText3=Caf\xE9\r\n",
       {"step 2, Text2: the line is UTF-8 text: \"Text2=Caf\xE9\" shows as \"Text2=Caf\xC3\xA9\"; "
        "save the script in Windows-1252"}},
      {"\xEF\xBB\xBFIntro=Hi\r\n",
       {"\xEF\xBB\xBFIntro: the line is UTF-8 text: \"?Intro=Hi\" shows as "
        "\"\xEF\xBB\xBFIntro=Hi\"; save the script in Windows-1252"}},
      {"Text1=a\r\nFile1=Nowhere.cfg\r\n", {nowhere}},
      // Without an introduction the step-0 page is a step too.
      {"Text0=z\r\nFile0=Nowhere.cfg\r\n", {"step 0, File0" + nowhere.substr(13)}},
  };
  for (const Case& c : cases) EXPECT_EQ(Check(c.script), c.mistakes) << c.script;
}

// A missing script is a single mistake, whose text names the Default.txt in the program directory
// that the wizard shows in its place.
TEST_F(ScriptCheckTest, AScriptThatDoesNotExistIsOneMistake) {
  EXPECT_EQ(Wizard::CheckScript("missing.txt").size(), 1u);
  EXPECT_EQ(Wizard::Describe(Wizard::CheckScript("missing.txt")[0]),
            "the script missing.txt does not exist; the wizard shows the example " + ProgramDir() +
                "\\Default.txt instead");
}

}  // namespace
