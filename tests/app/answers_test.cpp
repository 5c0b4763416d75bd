// Answers given in advance: the STEP=LETTER form, and answers files checked
// against the script line by line before anything runs.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "app/answers.h"
#include "tests/support/host_tools.h"
#include "tests/support/scratch.h"

namespace {

// Three steps after an introduction; step 2 hides option B, step 3 has A and B.
const char kScript[] =
    "Intro=Hi\r\n"
    "Text1=a\r\nOptionA1=x\r\nOptionB1=y\r\nOptionC1=z\r\n"
    "Text2=b\r\nOptionA2=x\r\nEffectB2=hidden\r\nOptionC2=z\r\n"
    "Text3=c\r\nOptionA3=x\r\nOptionB3=y\r\n";

TEST(ParseAnswerTest, ReadsStepAndLetter) {
  struct Case {
    const char* text;
    int32_t step;
    int option;
  } cases[] = {{"2=B", 2, 1}, {"10=e", 10, 4}, {" 3 = c ", 3, 2}, {"0=A", 0, 0}};
  for (const Case& c : cases) {
    Wizard::Answer a = Wizard::ParseAnswer(c.text);
    EXPECT_EQ(a.step, c.step) << c.text;
    EXPECT_EQ(a.option, c.option) << c.text;
  }
}

TEST(ParseAnswerTest, RefusesWhatIsNotStepEqualsLetter) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"2", "a choice is STEP=LETTER, such as 2=B"},
      {"2=", "a choice is STEP=LETTER, such as 2=B"},
      {"2=BC", "a choice is STEP=LETTER, such as 2=B"},
      {"=B", "STEP must be a step number, such as 2 in 2=B"},
      {"two=B", "STEP must be a step number, such as 2 in 2=B"},
      {"99999999999=B", "STEP must be a step number, such as 2 in 2=B"},
      {"2=F", "the letter of a choice is A to E"},
      {"2=1", "the letter of a choice is A to E"},
  };
  // Each malformed text must throw std::invalid_argument with exactly the listed message, and a
  // text that parses is itself a failure. An oversized step such as 99999999999 counts as no step
  // number.
  for (const Case& c : cases) {
    try {
      Wizard::ParseAnswer(c.text);
      ADD_FAILURE() << c.text << " was taken";
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), c.message) << c.text;
    }
  }
}

class AnswersFileTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    WriteDatabank("script.txt", kScript);  // a bare databank name lives there
  }
  Wizard::Answers Read(const std::string& answers) {
    // The file is written under work/ but then named bare, so ReadAnswers is expected to find it
    // there.
    WriteHostFile("work/answers.txt", answers);
    return Wizard::ReadAnswers("answers.txt", "script.txt");
  }
  // The message of the failure that reading the answers ends in.
  std::string Failure(const std::string& answers) {
    try {
      Read(answers);
    } catch (const std::exception& e) {
      return e.what();
    }
    // A read that succeeds returns this marker, so a test can assert that no failure happened, as
    // the empty-file case does.
    return "(no failure)";
  }
};

TEST_F(AnswersFileTest, ReadsOneAnswerALineAroundCommentsAndBlankLines) {
  // Comments after "#" are dropped whether they fill the line or trail it, blank lines are
  // skipped, and answers come out as {step, option} pairs in file order.
  EXPECT_EQ(Read("# the sample's settings\r\n1=C\r\n\r\n  2 = a   # by hand\r\n3=b"),
            (Wizard::Answers{{1, 2}, {2, 0}, {3, 1}}));
  EXPECT_EQ(Read(""), Wizard::Answers{});
  // The byte-order mark that editors on Windows put first; only there.
  EXPECT_EQ(Read("\xEF\xBB\xBF"
                 "1=B\r\n"),
            (Wizard::Answers{{1, 1}}));
  EXPECT_EQ(Read("\xEF\xBB\xBF# set-up\n2=A\n"), (Wizard::Answers{{2, 0}}));
  // A byte-order mark past the first line is not stripped and makes the step unreadable, and the
  // message quotes the line with the mark in it.
  EXPECT_EQ(Failure("1=B\n\xEF\xBB\xBF"
                    "2=A\n"),
            "Answers: read line 2 [answers.txt]: STEP must be a step number, such as 2 in 2=B "
            "(\xEF\xBB\xBF"
            "2=A)");
}

TEST_F(AnswersFileTest, ALineTheScriptCannotTakeFailsNamingTheLine) {
  const std::string where = "Answers: read line 2 [answers.txt]: ";
  struct Case {
    const char* line;
    std::string reason;
  } cases[] = {
      {"4=A", "the script has no step 4 (4=A)"},
      {"0=A", "the script has no step 0 (0=A)"},  // the introduction is shown instead
      {"-1=A", "the script has no step -1 (-1=A)"},
      {"1=D", "step 1 has no option D (1=D)"},
      {"2=B", "step 2 has no option B (2=B)"},  // its option is hidden
      {"1=Z", "the letter of a choice is A to E (1=Z)"},
      {"1 B", "a choice is STEP=LETTER, such as 2=B (1 B)"},
      {"3=A", "step 3 is answered on line 1 already (3=A)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Failure(std::string("3=B\n") + c.line + "\n"), where + c.reason) << c.line;
}

TEST_F(AnswersFileTest, WithoutAnIntroductionStepZeroIsAPage) {
  WriteDatabank("script.txt", "Text0=zero\r\nOptionA0=x\r\nText1=a\r\nOptionA1=x\r\n");
  // With no Intro entry, step 0 is an ordinary page and may be answered.
  EXPECT_EQ(Read("0=A\n1=A\n"), (Wizard::Answers{{0, 0}, {1, 0}}));
}

TEST_F(AnswersFileTest, AMissingFileOrAPipeIsRefused) {
  // An empty answers file reads without failure, unlike a missing one.
  EXPECT_EQ(Failure(""), "(no failure)");
  EXPECT_THROW(Wizard::ReadAnswers("missing.txt", "script.txt"), std::exception);
  // Opening a pipe for reading would wait for a writer.
  const test::NoRegularFile pipe = test::NoRegularFileIn(Host("work"), "pipe");
  try {
    Wizard::ReadAnswers(pipe.name, "script.txt");
    ADD_FAILURE() << "the pipe was read";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()), "Answers: open for reading [" + pipe.name + "]: it is " +
                                         pipe.kind + ", not a regular file");
  }
}

}  // namespace
