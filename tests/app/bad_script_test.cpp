// Broken wizard scripts: gaps in the steps, defaults beyond the last option,
// targets that name folders, and ten thousand steps. Each page shows what it
// can, failures are reported, and nothing is written that the script did not
// ask for.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/declarations.h"
#include "app/headless_view.h"
#include "app/wizard.h"
#include "databank/query.h"
#include "platform/host.h"
#include "tests/support/scratch.h"

namespace {

namespace fs = std::filesystem;
// Wizard scripts with holes and nonsense. The engine shows what it can,
// reports what fails with its operation, path and reason, and goes on.
class BadScriptTest : public ScratchTest {
 protected:
  void Load(const std::string& script) {
    WriteHostFile("work/script.txt", script);
    platform::SetCommandLine("script.txt");
    previous_ = std::cerr.rdbuf(reports_.rdbuf());
    Wizard::Load(view);
  }
  void TearDown() override {
    if (previous_) std::cerr.rdbuf(previous_);
    ScratchTest::TearDown();
  }
  std::vector<std::string> Reports() {
    std::vector<std::string> lines;
    std::istringstream in(reports_.str());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  HeadlessView view;
  std::ostringstream reports_;
  std::streambuf* previous_ = nullptr;
};

// A mistyped script name: the example is shown, as always, and the user is
// told so once; an empty command line asks for the example and hears nothing.
TEST_F(BadScriptTest, AScriptNotFoundIsAWarningOnce) {
  WriteDatabank("Default.txt", "Intro=The example\r\nText1=a\r\n");
  previous_ = std::cerr.rdbuf(reports_.rdbuf());
  platform::SetCommandLine("scirpt.txt");
  Wizard::Load(view);
  Wizard::NextClicked(view);
  EXPECT_EQ(view.phase, "Step 1/1:");
  const std::vector<std::string> reports = Reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0],
            "pickstep: choose wizard script: warning: the script scirpt.txt was not "
            "found; the example " +
                ProgramDir() + "\\Default.txt is shown instead");
  reports_.str("");
  view = HeadlessView{};
  platform::SetCommandLine("");
  Wizard::Load(view);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(BadScriptTest, StepsAfterAGapAreNotShown) {
  WriteHostFile("prog/t.cfg", "");
  Load("Text1=one\r\nFile1=t.cfg\r\nProperty1=P\r\nText3=three\r\nText4=four\r\n");
  EXPECT_EQ(view.phase, "Step 0/1:");
  Wizard::NextClicked(view);
  EXPECT_EQ(view.phase, "Step 1/1:");
  EXPECT_EQ(view.nextCaption, "Finnish");
  Wizard::NextClicked(view);
  EXPECT_TRUE(view.closed);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(BadScriptTest, ADefaultBeyondESelectsAndWritesNothing) {
  WriteHostFile("prog/t.cfg", "");
  Load(
      "Text1=one\r\nFile1=t.cfg\r\nProperty1=P\r\nOptionA1=a\r\nEffectA1=1\r\nDefault1=F\r\n"
      "Text2=two\r\nFile2=t.cfg\r\nProperty2=Q\r\nEffectA2=1\r\nDefault2=\xff\r\n");
  Wizard::NextClicked(view);
  EXPECT_TRUE(view.defaultsVisible);
  Wizard::DefaultsClicked(view);
  EXPECT_EQ(ReadHostFile("prog/t.cfg"), "");
  Wizard::NextClicked(view);  // leaving step 1 writes the option left selected
  Wizard::DefaultsClicked(view);
  EXPECT_EQ(view.phase, "Step 2/2:");
  EXPECT_TRUE(Reports().empty());
}

TEST_F(BadScriptTest, AFileNamingAFolderWritesNothingAndIsReported) {
  // A folder is no databank file: its name is looked up in C:\FileLoc, which
  // here maps another name to a folder, so the write itself meets it.
  fs::create_directories(Host("prog/folder"));
  fs::create_directories(Host("drives/c/mapped"));
  WriteHostFile("drives/c/FileLoc", "Mapped=C:\\mapped\r\n");
  Load(
      "Text1=one\r\nFile1=folder\r\nProperty1=P\r\nOptionA1=a\r\nEffectA1=1\r\nDefault1=A\r\n"
      "Text2=two\r\nFile2=Mapped\r\nProperty2=P\r\nOptionA2=a\r\nEffectA2=1\r\nDefault2=A\r\n");
  Wizard::NextClicked(view);
  EXPECT_EQ(view.phase, "Step 1/2:");
  EXPECT_EQ(Declarations::state().TargetFile, "");
  EXPECT_TRUE(Reports().empty());
  Wizard::NextClicked(view);
  EXPECT_EQ(view.phase, "Step 2/2:");
  EXPECT_EQ(Declarations::state().TargetFile, "C:\\mapped");
  std::vector<std::string> reports = Reports();
  ASSERT_FALSE(reports.empty());
  // The read of the present value meets the folder as the write does.
  for (const std::string& report : reports) {
    EXPECT_TRUE(std::regex_match(
        report, std::regex(R"(pickstep: (read present value: Query|write option effect: Set): )"
                           R"(.+ \[C:\\mapped\]: .+)")))
        << report;
  }
  EXPECT_TRUE(fs::is_empty(Host("prog/folder")));
  EXPECT_TRUE(fs::is_empty(Host("drives/c/mapped")));
  // The page says so at once, with the host's reason; a write of the step
  // that succeeds takes it away.
  EXPECT_TRUE(std::regex_match(view.failure, std::regex(R"(Not saved \(step 2\): .+)")))
      << view.failure;
  fs::remove(Host("drives/c/mapped"));
  Wizard::OptionClicked(view, 0);
  EXPECT_EQ(view.failure, "");
  EXPECT_EQ(ReadHostFile("drives/c/mapped"), "P=1\r\n");
  // A choice not written outweighs a finished run in the exit status.
  Wizard::NextClicked(view);
  EXPECT_TRUE(view.closed);
  EXPECT_EQ(Wizard::ExitStatus(), Wizard::kExitWriteFailed);
}

TEST_F(BadScriptTest, TenThousandSteps) {
  WriteHostFile("prog/t.cfg", "");
  std::string script = "Intro=many\r\n";
  for (int n = 1; n <= 10000; ++n) {
    std::string N = std::to_string(n);
    script += "Text" + N + "=step " + N + "\r\nFile" + N + "=t.cfg\r\nProperty" + N + "=P" + N +
              "\r\nOptionA" + N + "=a\r\nEffectA" + N + "=" + N + "\r\nDefault" + N + "=A\r\n";
  }
  Load(script);
  Wizard::NextClicked(view);
  EXPECT_EQ(view.phase, "Step 1/10000:");
  Wizard::NextClicked(view);
  EXPECT_EQ(view.phase, "Step 2/10000:");
  EXPECT_EQ(Data::Query("t.cfg", "P2"), "2");
  EXPECT_TRUE(Reports().empty());
}

}  // namespace
