// The step engine driven through a window without a screen: start-up, page
// transitions, the option shown selected and what each choice writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>

#include "app/answers.h"
#include "app/declarations.h"
#include "app/headless_view.h"
#include "app/wizard.h"
#include "databank/query.h"
#include "platform/host.h"
#include "status/state.h"
#include "tests/support/scratch.h"

namespace {

// Lines ends every line with CR LF, as the databank files do, so {"a", "b"} gives "a\r\nb\r\n".
std::string Lines(std::initializer_list<const char*> lines) {
  std::string text;
  for (const char* line : lines) text += std::string(line) + "\r\n";
  return text;
}

// An introduction, then three steps that all write to one file. Step 1 defaults to B, step 2 has
// no option B and defaults to C, and step 3 has no default; the tests below rely on those gaps.
const std::string kThreeSteps = Lines({
    "Intro=Welcome",  "Text1=Pick a colour", "File1=C:\\Data\\cfg.txt", "Property1=Colour",
    "OptionA1=Red",   "EffectA1=red",        "OptionB1=Blue",           "EffectB1=blue",
    "Default1=B",     "Text2=Pick a size",   "File2=C:\\Data\\cfg.txt", "Property2=Size",
    "OptionA2=Small", "EffectA2=S",          "OptionC2=Large",          "EffectC2=L",
    "Default2=C",     "Text3=Pick a mode",   "File3=C:\\Data\\cfg.txt", "Property3=Mode",
    "OptionA3=Fast",  "EffectA3=fast",       "OptionB3=Safe",           "EffectB3=safe",
});

class WizardTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    // Each test starts with an empty file behind the scripts' C:\Data\cfg.txt, and Target reads it
    // back.
    WriteHostFile("drives/c/Data/cfg.txt", "");
  }

  // Loads the wizard on a script in the working directory.
  void Load(const std::string& script) {
    WriteHostFile("work/script.txt", script);
    platform::SetCommandLine("script.txt");
    Wizard::Load(view);
  }
  std::string Target() { return ReadHostFile("drives/c/Data/cfg.txt"); }
  int Step() { return Declarations::state().CurrentStep; }
  // What the registry says of the wizard's running.
  std::string Running() {
    // The wizard sets this key to Yes on Load and to No when it closes, as
    // EveryWayOutClosesAndUnregisters checks.
    return Data::Query(STATUS::state().StatusPath, std::string(Wizard::kAppName) + " running");
  }

  HeadlessView view;
};

TEST_F(WizardTest, AnIntroductionPageComesFirst) {
  Load(kThreeSteps);
  EXPECT_EQ(view.caption, "TALV Pickstep v100");
  EXPECT_TRUE(view.shown);
  EXPECT_EQ(view.phase, "Introduction:");
  EXPECT_EQ(view.text, "Welcome");
  EXPECT_FALSE(view.backEnabled);
  EXPECT_EQ(view.nextCaption, "Begin");
  EXPECT_FALSE(view.defaultsVisible);
  for (const auto& option : view.options) EXPECT_FALSE(option.visible);
  EXPECT_EQ(Step(), 0);
  Wizard::NextClicked(view);
  EXPECT_EQ(view.phase, "Step 1/3:");
  EXPECT_EQ(view.text, "Pick a colour");
  EXPECT_TRUE(view.backEnabled);
  EXPECT_EQ(view.nextCaption, "Next >>");
}

TEST_F(WizardTest, WalkingThroughAllStepsWritesEachChoice) {
  Load(kThreeSteps);
  Wizard::NextClicked(view);
  // Colour is empty: the default B is selected and written at once.
  EXPECT_EQ(view.selected, 1);
  EXPECT_TRUE(view.defaultsVisible);
  EXPECT_EQ(view.defaultsTag, "B");
  EXPECT_EQ(Target(), "Colour=blue\r\n");
  view.SetOptionSelected(0);
  // The recorded blue has four characters, so red takes one trailing space.
  Wizard::OptionClicked(view, 0);
  EXPECT_EQ(Target(), "Colour=red \r\n");  // written in place, padded to its room
  Wizard::NextClicked(view);
  EXPECT_EQ(view.phase, "Step 2/3:");
  // Step 2 defines no option B, so that button is hidden, and default C is index 2.
  EXPECT_FALSE(view.options[1].visible);
  EXPECT_EQ(view.selected, 2);
  Wizard::NextClicked(view);
  EXPECT_EQ(view.phase, "Step 3/3:");
  EXPECT_EQ(view.nextCaption, "Finnish");
  EXPECT_FALSE(view.defaultsVisible);
  // No default and no value: the selection of the previous page stays.
  EXPECT_EQ(view.selected, 2);
  view.SetOptionSelected(1);
  Wizard::OptionClicked(view, 1);
  Wizard::NextClicked(view);
  EXPECT_TRUE(view.closed);
  // Each property is written once, in the order of its first write, and Colour keeps the padded
  // value from step 1.
  EXPECT_EQ(Target(), "Colour=red \r\nSize=L\r\nMode=safe\r\n");
}

TEST_F(WizardTest, AnAnswerIsChosenTheFirstTimeItsStepIsShown) {
  // PreselectAnswers maps a step to an option index, here A on steps 1 and 2.
  Wizard::PreselectAnswers({{1, 0}, {2, 0}});
  Load(kThreeSteps);
  Wizard::NextClicked(view);
  // The default B is written as the step is shown, then the answer A over it.
  EXPECT_EQ(view.selected, 0);
  EXPECT_EQ(Target(), "Colour=red \r\n");
  view.SetOptionSelected(1);
  Wizard::OptionClicked(view, 1);
  Wizard::NextClicked(view);
  EXPECT_EQ(view.selected, 0);
  // Leaving step 1 with B selected rewrote Colour as blue, and step 2's answer A replaced its
  // default C with S.
  EXPECT_EQ(Target(), "Colour=blue\r\nSize=S\r\n");
  view.SetOptionSelected(2);
  Wizard::OptionClicked(view, 2);
  // Coming back to either step, the user's choice stands.
  Wizard::BackClicked(view);
  // Step 1 shows B, the option chosen there, not the answer A.
  EXPECT_EQ(view.selected, 1);
  Wizard::NextClicked(view);
  EXPECT_EQ(view.selected, 2);
  EXPECT_EQ(Target(), "Colour=blue\r\nSize=L\r\n");
}

TEST_F(WizardTest, ThePresentValueSelectsItsOptionWhateverItsCaseAndSpaces) {
  // The recorded "  RED " matches option A's effect "red" once case and surrounding spaces are
  // ignored, so A is selected and default B is never written.
  WriteHostFile("drives/c/Data/cfg.txt", "Colour=  RED \r\n");
  Load(kThreeSteps);
  Wizard::NextClicked(view);
  EXPECT_EQ(view.selected, 0);
  EXPECT_EQ(Target(), "Colour=  RED \r\n");  // the value already recorded is left as it is
}

TEST_F(WizardTest, OnlyACapitalLetterFromAToEIsADefault) {
  for (const char* tag : {"b", "F", " "}) {
    SCOPED_TRACE(tag);
    std::string script = kThreeSteps;
    // 10 is the length of "Default1=B", so the whole line is replaced by one with the tag.
    script.replace(script.find("Default1=B"), 10, std::string("Default1=") + tag);
    view = HeadlessView{};
    Load(script);
    Wizard::NextClicked(view);
    EXPECT_EQ(view.selected, 0);
    EXPECT_EQ(Target(), "");
  }
}

TEST_F(WizardTest, BackReturnsToTheIntroductionAndClosesFromTheLastStep) {
  Load(kThreeSteps);
  Wizard::NextClicked(view);
  Wizard::BackClicked(view);
  EXPECT_EQ(view.phase, "Introduction:");
  EXPECT_EQ(Step(), 0);
  // Three Nexts from the introduction reach step 3 of 3.
  Wizard::NextClicked(view);
  Wizard::NextClicked(view);
  Wizard::NextClicked(view);
  EXPECT_EQ(view.nextCaption, "Finnish");
  Wizard::BackClicked(view);
  EXPECT_TRUE(view.closed);
}

TEST_F(WizardTest, BackFromTheOnlyStepReturnsToTheIntroductionButClosesWithoutOne) {
  const std::string oneStep = Lines({"Text1=Only", "OptionA1=x", "EffectA1=1"});
  Load("Intro=Hi\r\n" + oneStep);
  Wizard::NextClicked(view);
  EXPECT_EQ(view.nextCaption, "Finnish");
  Wizard::BackClicked(view);
  EXPECT_FALSE(view.closed);
  EXPECT_EQ(view.phase, "Introduction:");

  view = HeadlessView{};
  // Without an Intro line the first page is step 0, counted as "Step 0/1" with Back enabled; from
  // step 1, Back closes, as there is no introduction to return to.
  Load(oneStep);
  EXPECT_EQ(view.phase, "Step 0/1:");
  EXPECT_TRUE(view.backEnabled);
  Wizard::NextClicked(view);
  EXPECT_EQ(view.phase, "Step 1/1:");
  Wizard::BackClicked(view);
  EXPECT_TRUE(view.closed);
}

TEST_F(WizardTest, BackOnTheStepZeroPageShowsItAgain) {
  // Back on step 0 redraws the same page and does not close.
  Load(Lines({"Text1=a", "Text2=b"}));
  EXPECT_EQ(view.phase, "Step 0/2:");
  Wizard::BackClicked(view);
  EXPECT_EQ(view.phase, "Step 0/2:");
  EXPECT_FALSE(view.closed);
}

// EffectA1 has no OptionA1, so option A is hidden, yet as the first option it is selected, and
// leaving the step writes its effect.
TEST_F(WizardTest, AHiddenOptionStillWritesItsEffectWhenLeftSelected) {
  Load(Lines({"Text1=a", "File1=C:\\Data\\cfg.txt", "Property1=P", "EffectA1=hidden", "OptionB1=b",
              "EffectB1=shown", "Text2=end"}));
  Wizard::NextClicked(view);
  EXPECT_FALSE(view.options[0].visible);
  EXPECT_EQ(view.selected, 0);
  Wizard::NextClicked(view);
  EXPECT_EQ(Target(), "P=hidden\r\n");
}

TEST_F(WizardTest, TargetsAreLookedUpInTheLocationDatabank) {
  WriteHostFile("drives/c/FileLoc", "Settings=C:\\Data\\cfg.txt\r\n");
  // Unknown is neither named in C:\FileLoc nor present in the program directory, so step 2 has no
  // target and only step 1's P=1 is written.
  WriteHostFile("work/Unknown", "");  // the working directory is not where targets live
  Load(
      Lines({"Text1=a", "File1=Settings", "Property1=P", "OptionA1=a", "EffectA1=1", "Default1=A",
             "Text2=b", "File2=Unknown", "Property2=Q", "OptionA2=a", "EffectA2=2", "Default2=A"}));
  Wizard::NextClicked(view);
  EXPECT_EQ(Declarations::state().TargetFile, "C:\\Data\\cfg.txt");
  Wizard::NextClicked(view);
  EXPECT_EQ(Declarations::state().TargetFile, "");
  Wizard::NextClicked(view);
  EXPECT_EQ(Target(), "P=1\r\n");
}

TEST_F(WizardTest, AMissingOrEmptyCommandLineTakesDefaultTxtFromTheProgramDirectory) {
  WriteDatabank("Default.txt", "Intro=From the program directory\r\n");
  // An empty command line and a script that does not exist both fall back to Default.txt in the
  // program directory, and ScriptPath records that path.
  for (const char* commandLine : {"", "no-such-script.txt"}) {
    view = HeadlessView{};
    platform::SetCommandLine(commandLine);
    Wizard::Load(view);
    EXPECT_EQ(Declarations::state().ScriptPath, ProgramDir() + "\\Default.txt");
    EXPECT_EQ(view.text, "From the program directory");
  }
}

TEST_F(WizardTest, AnEmptyOrMissingScriptShowsStepZeroOfZeroAndNextCloses) {
  // With no steps the start page is already the last one: "Step 0/0" with the Finnish caption, so
  // Next closes.
  Load("");
  EXPECT_EQ(view.phase, "Step 0/0:");
  EXPECT_EQ(view.nextCaption, "Finnish");
  Wizard::NextClicked(view);
  EXPECT_TRUE(view.closed);
}

TEST_F(WizardTest, ABareTargetNameLivesInTheProgramDirectory) {
  // A target with no folder is found in the program directory, and default A is written there when
  // step 1 is shown.
  WriteDatabank("Sample.cfg", "");
  Load(Lines(
      {"Text1=a", "File1=Sample.cfg", "Property1=P", "OptionA1=a", "EffectA1=1", "Default1=A"}));
  Wizard::NextClicked(view);
  EXPECT_EQ(ReadDatabank("Sample.cfg"), "P=1\r\n");
}

// However the wizard closes, it records in the registry that it no longer
// runs; only Next on the last page counts as finished.
TEST_F(WizardTest, EveryWayOutClosesAndUnregisters) {
  // nexts counts Next clicks after Load; three reach the last step of kThreeSteps, where Next
  // finishes and Back cancels.
  struct Case {
    const char* way;
    int nexts;  // pages forward before it
    void (*close)(WizardView&);
    int status;
  } cases[] = {
      {"Exit on the introduction", 0, Wizard::ExitClicked, Wizard::kExitCancelled},
      {"Exit on a step", 2, Wizard::ExitClicked, Wizard::kExitCancelled},
      {"Finnish", 3, Wizard::NextClicked, Wizard::kExitFinished},
      {"Back on the last step", 3, Wizard::BackClicked, Wizard::kExitCancelled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    view = HeadlessView{};
    Load(kThreeSteps);
    EXPECT_EQ(Running(), "Yes");
    for (int i = 0; i < c.nexts; ++i) Wizard::NextClicked(view);
    ASSERT_FALSE(view.closed);
    c.close(view);
    EXPECT_TRUE(view.closed);
    EXPECT_EQ(Running(), "No");
    EXPECT_EQ(Wizard::ExitStatus(), c.status);
  }
}

TEST_F(WizardTest, StartUpWritesTheSetUpLinesToTheLogs) {
  // The previous run's log must survive as Database_IO.log.x before start-up writes the new one.
  WriteDatabank("Database_IO.log", "previous run\r\n");
  Load(kThreeSteps);
  EXPECT_EQ(ReadDatabank("Database_IO.log.x"), "previous run\r\n");
  auto log = LogMessages();
  const std::string fileLoc =
      "Database C:\\FileLoc serial  Query [Temporary path] ==>> DATABANK NOT FOUND!!";
  const std::string init = "Innitialized databank access with tempdir [" + TempDir() +
                           "], runpath [" + ProgramDir() + "]";
  // Only fixed positions are checked: the first query finds no C:\FileLoc, the temporary path is
  // then stored in it, and the set-up line is followed by a line of three spaces.
  ASSERT_GE(log.size(), 7u);
  // The interface set-up's query runs the databank set-up nested, then start-up runs it again.
  EXPECT_EQ(log[0], fileLoc);
  EXPECT_EQ(log[1], "Database C:\\FileLoc serial 0 Set [Temporary path], [" + TempDir() + "]");
  EXPECT_EQ(log[2], " Methods: Appending. ");
  EXPECT_EQ(log[5], init);
  EXPECT_EQ(log[6], "   ");
  EXPECT_EQ(std::count(log.begin(), log.end(), init), 2);
  // BXQ_use.log starts with the interface set-up line and the same three-space line.
  auto bxq = LogMessages("BXQ_use.log");
  ASSERT_GE(bxq.size(), 2u);
  EXPECT_EQ(bxq[0], "Innitialized interface file access with tempdir [" + TempDir() + "]");
  EXPECT_EQ(bxq[1], "   ");
}

}  // namespace
