// talvdb as scripts use it: results, exit statuses, the batch protocol and the
// headless wizard.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <random>
#include <regex>
#include <sstream>

#include "tests/support/host_tools.h"
#include "tests/support/scratch.h"

namespace {

// Adds nothing to ScratchTest, so each test gets its scratch folders as ScratchTest sets them up;
// RunTalvdb returns the exit status and fills the out, stdin and err texts it is handed.
class TalvdbTest : public ScratchTest {};

// Each row is a run of its own, so each command is its run's first.
TEST_F(TalvdbTest, ResultsPrintAsTextNumberOrNothing) {
  // The spaces around "=" and the lower-case "colour" in the first case check that a query matches
  // a key whatever its case and surrounding spaces, and answers the value without them.
  WriteDatabank("cfg.txt", "Colour = Dark blue\r\nText1=a\r\n");
  // One run of talvdb: its arguments, the exit status it must give and the exact text it must
  // print on standard output.
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
    bool outStartsSo = false;  // out is only the start: the rest is random
  } cases[] = {
      {{"query", "cfg.txt", "colour"}, 0, "Dark blue\n"},
      {{"count-series", "cfg.txt", "Text"}, 0, "2\n"},
      {{"key-of-line", " a = b = c "}, 0, "a\n"},
      {{"set", "cfg.txt", "Size", "5"}, 0, ""},
      {{"query", "cfg.txt"}, 2, ""},
      {{"no-such-command"}, 2, ""},
      {{"key-of-line", "no equals"}, 1, ""},
      // Swap names lie in the temporary folder, which the set-up chooses.
      {{"allocate-swap", "C:\\Data\\cfg.txt"}, 0, TempDir() + "\\DSP.Data..TMP\n"},
      {{"interface-swap-name", "C:\\Data\\cfg.txt"}, 0, TempDir() + "\\BXQ..1.", true},
      // A text the code page cannot hold is refused, not made a "?".
      {{"set", "cfg.txt", "中", "x"}, 2, ""},
      {{"set", "cfg.txt", "Size", "文"}, 2, ""},
  };
  // In these rows status 2 comes from wrong arguments and from texts the code page refuses, and
  // status 1 from a line that holds no "=".
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(RunTalvdb(c.args, &out), c.status) << c.args[0];
    // Only the swap name's prefix is fixed, so only that much is compared.
    if (c.outStartsSo)
      EXPECT_TRUE(out.starts_with(c.out)) << c.args[0] << ": " << out;
    else
      EXPECT_EQ(out, c.out) << c.args[0];
  }
  // Only the "set Size 5" row changed the file, appending the new key with CRLF; both refused sets
  // left it as it was.
  EXPECT_EQ(ReadDatabank("cfg.txt"), "Colour = Dark blue\r\nText1=a\r\nSize=5\r\n");
}

// One batch process reads a JSON array a line and answers each with one JSON object, so what an
// earlier line did is seen by later ones.
TEST_F(TalvdbTest, BatchKeepsStateAndShowsChangedTexts) {
  WriteDatabank("cfg.txt", "Colour=Dark blue\r\n");
  std::string out;
  // The batch exits 0 though most of its lines fail: each failure becomes an "error" answer on its
  // own line, never a status.
  ASSERT_EQ(RunTalvdb({"--batch"}, &out,
                      "[\"set\",\"cfg.txt\",\"Colour\",\"Red\"]\n"
                      "[\"query\",\"cfg.txt\",\"Colour\"]\n"
                      "[\"forget\",\" colour \"]\n"
                      "[\"count-series\",\"cfg.txt\",\"x\"]\n"
                      "[\"query\",\"cfg.txt\"]\n"
                      "not json\n"
                      "[\"key-of-line\",\"x\"]\n"
                      "\n"
                      "[\"set\",\"cfg.txt\",\"中\",\"x\"]\n"
                      "[\"\xFF\"]\n"
                      "\xC3\xA9\xFF\n"
                      "[\"query\",\"cfg.txt\",\"Colour\"]\n"),
            0);
  // A set answers with its arguments as stored, "Red" padded to "Red      ", and forget with "
  // colour " trimmed and upper-cased; the last query still finds "Red", so no failing line undid
  // the state.
  EXPECT_EQ(out,
            "{\"args\":[\"cfg.txt\",\"Colour\",\"Red      \"],\"ok\":null}\n"
            "{\"ok\":\"Red\"}\n"
            "{\"args\":[\"COLOUR\"],\"ok\":null}\n"
            "{\"ok\":1}\n"
            "{\"error\":\"usage: talvdb query DATABANK KEY\"}\n"
            "{\"error\":\"not a JSON line: [json.exception.parse_error.101] parse error at line 1, "
            "column 2: syntax error while parsing value - invalid literal; last read: 'no'\"}\n"
            "{\"error\":\"KeyOfLine: the line holds no \\\"=\\\"\"}\n"
            "{\"error\":\"an empty line: each line must be a JSON array of texts, the command "
            "first\"}\n"
            "{\"error\":\"the text \\\"中\\\" holds 中 (U+4E2D), which the databank's code page "
            "(Windows-1252) cannot hold\"}\n"
            "{\"error\":\"not a JSON line: [json.exception.parse_error.101] parse error at line 1, "
            "column 3: syntax error while parsing value - invalid string: ill-formed UTF-8 byte; "
            "last read: '\\\"\\\\xFF'\"}\n"
            "{\"error\":\"not a JSON line: [json.exception.parse_error.101] parse error at line 1, "
            "column 1: syntax error while parsing value - invalid literal; last read: "
            "'\\\\xC3'\"}\n"
            "{\"ok\":\"Red\"}\n");
}

// Three entries, each under the same header line, so the order of taking can be seen by their
// bodies A, B and C.
TEST_F(TalvdbTest, EntriesAreTakenSeveralAtOnceAsTextsOrAJsonList) {
  const std::string e = "--- Entry by BXQ Default on 03-01-2024 10:00:00\r\n";
  WriteDatabank("Q.txt", e + "A\r\n" + e + "B\r\n" + e + "C\r\n");
  std::string out;
  ASSERT_EQ(RunTalvdb({"take-entries", "Q.txt", "2"}, &out), 0);
  // Each taken body keeps its own CRLF and is followed by one "\n", so two entries print as
  // "A\r\n\nB\r\n\n".
  EXPECT_EQ(out, "A\r\n\nB\r\n\n");
  // A negative count is a usage error, status 2, and takes nothing, which is why C is still there
  // for the batch below.
  EXPECT_EQ(RunTalvdb({"take-entries", "Q.txt", "-1"}), 2);
  ASSERT_EQ(RunTalvdb({"--batch"}, &out, "[\"take-all-entries\",\"Q.txt\"]\n"), 0);
  EXPECT_EQ(out, "{\"ok\":[\"C\\r\\n\"]}\n");
  // Taking all entries leaves the queue file empty but present.
  EXPECT_EQ(ReadDatabank("Q.txt"), "");
}

// Lines of random bytes, some of them shaped like a request: every line gets
// one answer, and the process goes on to the end.
TEST_F(TalvdbTest, BatchAnswersEveryLineWithOneJsonObjectWhateverItsBytes) {
  // The fixed seed makes the same bytes every run, so a failing line can be found again by its
  // answer number.
  constexpr int kLines = 10000;
  std::mt19937 random(21);
  std::string input;
  for (int i = 0; i < kLines; ++i) {
    if (i % 4 == 0) input += "[\"";
    int length = static_cast<int>(random() % 80);
    for (int k = 0; k < length; ++k) {
      char c = static_cast<char>(random() % 256);
      // A newline byte would split a line in two and break the count of one answer a line, so it
      // becomes a space.
      input += c == '\n' ? ' ' : c;
    }
    if (i % 8 == 0) input += "\"]";
    input += '\n';
  }
  std::string out;
  ASSERT_EQ(RunTalvdb({"--batch"}, &out, input), 0);
  std::istringstream answers(out);
  int count = 0;
  for (std::string line; std::getline(answers, line); ++count) {
    // Parsing with exceptions off turns an unparsable answer into a discarded value, which is not
    // an object, so the assertion names the line instead of the test throwing.
    nlohmann::json answer = nlohmann::json::parse(line, nullptr, false);
    ASSERT_TRUE(answer.is_object()) << "answer " << count << ": " << line;
    EXPECT_TRUE(answer.contains("ok") || answer.contains("error")) << line;
  }
  // Fewer answers than lines would mean a line went unanswered or the process stopped early.
  EXPECT_EQ(count, kLines);
}

TEST_F(TalvdbTest, TextsCrossTheBoundaryAsUtf8AndAreStoredInTheCodePage) {
  std::string out;
  // "Grün €" arrives as UTF-8 and is stored in Windows-1252, where ü is byte 0xFC and € is 0x80.
  ASSERT_EQ(RunTalvdb({"set", "cfg.txt", "Farbe", "Grün €"}), 0);
  EXPECT_EQ(ReadDatabank("cfg.txt"), "Farbe=Gr\xFCn \x80\r\n");
  // The upper-case key still finds "Farbe", and the answer goes back out as UTF-8.
  ASSERT_EQ(RunTalvdb({"--batch"}, &out, "[\"query\",\"cfg.txt\",\"FARBE\"]\n"), 0);
  EXPECT_EQ(out, "{\"ok\":\"Grün €\"}\n");
}

TEST_F(TalvdbTest, LogSwitchesTheLogsOnWithoutRotatingThem) {
  WriteDatabank("Database_IO.log", "kept\r\n");
  WriteDatabank("cfg.txt", "a=1\r\n");
  ASSERT_EQ(RunTalvdb({"--log", "query", "cfg.txt", "a"}), 0);
  std::string log = ReadDatabank("Database_IO.log");
  // rfind at position 0 is a "starts with": the old "kept" line is still first, so the log was
  // appended to, not replaced.
  EXPECT_EQ(log.rfind("kept\r\n", 0), 0u);
  EXPECT_NE(log.find("| Database cfg.txt serial 1 Query [a] ==>> [1]\r\n"), std::string::npos);
  // No log was moved aside under a ".x" name.
  EXPECT_FALSE(HostFileExists("prog/Database_IO.log.x"));
}

TEST_F(TalvdbTest, ProgramDirOptionMovesLogsAndBareNames) {
  std::filesystem::create_directories(Host("other"));
  // The bare name x.txt resolves into the given folder, and the log is written there too.
  ASSERT_EQ(RunTalvdb({"--log", "--program-dir", Host("other").string(), "set", "x.txt", "k", "v"}),
            0);
  EXPECT_EQ(ReadHostFile("other/x.txt"), "k=v\r\n");
  EXPECT_TRUE(HostFileExists("other/Database_IO.log"));
}

// Sample.cfg starts empty so that the choices written can be compared as the whole file.
TEST_F(TalvdbTest, HeadlessWizardAppliesChoicesAndDefaults) {
  WriteDatabank("Sample.cfg", "");
  WriteHostFile("work/w.txt",
                "Intro=Hello\r\nText1=Colour?\r\nFile1=Sample.cfg\r\nProperty1=Colour\r\n"
                "OptionA1=Red\r\nEffectA1=red\r\nOptionB1=Blue\r\nEffectB1=blue\r\nDefault1=A\r\n"
                "Text2=Size?\r\nFile2=Sample.cfg\r\nProperty2=Size\r\nOptionA2=S\r\nEffectA2=s\r\n"
                "OptionB2=L\r\nEffectB2=l\r\nDefault2=A\r\n");
  std::string out;
  // Step 1 takes its Default1 of A, giving "red"; step 2 takes the B given on the command line,
  // giving "l".
  ASSERT_EQ(RunTalvdb({"wizard", "w.txt", "2=B"}, &out), 0);
  EXPECT_EQ(ReadDatabank("Sample.cfg"), "Colour=red\r\nSize=l\r\n");
  // Each page shows its default as (*) and not the command line's choice; "Chose B" follows only
  // the step that was given one.
  EXPECT_EQ(out,
            "Introduction:\nHello\n\n"
            "Step 1/2:\nColour?\n  (*) A  Red\n  ( ) B  Blue\n\n"
            "Step 2/2:\nSize?\n  (*) A  S\n  ( ) B  L\n\nChose B\n\n");
  // Q is none of the step's options, so the run is a usage error.
  EXPECT_EQ(RunTalvdb({"wizard", "w.txt", "2=Q"}), 2);

  // In a batch the pages are data, like every other answer.
  WriteDatabank("Sample.cfg", "");
  // The same run in a batch answers the pages as one JSON list, and "chose" appears only on the
  // page a choice was given for.
  ASSERT_EQ(RunTalvdb({"--batch"}, &out, "[\"wizard\",\"w.txt\",\"2=B\"]\n"), 0);
  EXPECT_EQ(out,
            "{\"ok\":["
            "{\"options\":[],\"phase\":\"Introduction:\",\"text\":\"Hello\"},"
            "{\"options\":[{\"caption\":\"Red\",\"letter\":\"A\",\"selected\":true},"
            "{\"caption\":\"Blue\",\"letter\":\"B\",\"selected\":false}],"
            "\"phase\":\"Step 1/2:\",\"text\":\"Colour?\"},"
            "{\"chose\":\"B\","
            "\"options\":[{\"caption\":\"S\",\"letter\":\"A\",\"selected\":true},"
            "{\"caption\":\"L\",\"letter\":\"B\",\"selected\":false}],"
            "\"phase\":\"Step 2/2:\",\"text\":\"Size?\"}]}\n");
  EXPECT_EQ(ReadDatabank("Sample.cfg"), "Colour=red\r\nSize=l\r\n");
}

// The registry keeps pointing at the wizard's program, which a start from it
// opens; talvdb's own registrations in the same batch stay talvdb's.
TEST_F(TalvdbTest, HeadlessWizardRegistersTheWizardsProgram) {
  WriteHostFile("work/w.txt", "Text1=a\r\n");
  std::string out;
  ASSERT_EQ(RunTalvdb({"wizard", "w.txt"}, &out), 0);
  ASSERT_EQ(RunTalvdb({"run-path", "Pickstep"}, &out), 0);
  EXPECT_TRUE(out.ends_with("\\pickstep.EXE\n")) << out;
  ASSERT_EQ(RunTalvdb({"--batch"}, &out,
                      "[\"wizard\",\"w.txt\"]\n[\"register\",\"Other\"]\n"
                      "[\"run-path\",\"Pickstep\"]\n[\"run-path\",\"Other\"]\n"),
            0);
  // JSON escapes a backslash as two, so the C++ text "\\\\" looks for one escaped backslash before
  // the program's name.
  EXPECT_NE(out.find("\\\\pickstep.EXE\"}"), std::string::npos) << out;
  EXPECT_NE(out.find("\\\\talvdb.EXE\"}"), std::string::npos) << out;
}

// A choice that could not be written ends the run with its own status, and
// the failures are talvdb's.
TEST_F(TalvdbTest, HeadlessWizardSaysWhenAChoiceWasNotWritten) {
  // Not a folder, which is no file at all: a step looks its name up in
  // C:\FileLoc instead, and one that finds none there writes nothing.
  const std::string target = test::NoRegularFileIn(Host("prog"), "pipe.cfg").name;
  // The step's file is the name that is not a regular file, so writing its effect fails.
  WriteHostFile("work/w.txt", "Text1=a\r\nFile1=" + target +
                                  "\r\nProperty1=P\r\nOptionA1=x\r\nEffectA1=1\r\nDefault1=A\r\n");
  std::string out, err;
  // Status 4 marks a choice that was not written; the message carries talvdb's own prefix and
  // never pickstep's.
  EXPECT_EQ(RunTalvdb({"wizard", "w.txt"}, &out, "", &err), 4);
  EXPECT_NE(err.find("talvdb: write option effect: Set: "), std::string::npos) << err;
  EXPECT_EQ(err.find("pickstep:"), std::string::npos) << err;
  // In a batch the same failure exits 0 and comes back as "status":4 inside the answer.
  ASSERT_EQ(RunTalvdb({"--batch"}, &out, "[\"wizard\",\"w.txt\"]\n"), 0);
  EXPECT_NE(out.find("\"status\":4"), std::string::npos) << out;
}

// A run's choices saved, then replayed on a fresh databank: the same file.
TEST_F(TalvdbTest, HeadlessWizardSavesItsChoicesForAReplay) {
  WriteHostFile("work/w.txt",
                "Intro=Hi\r\nText1=Colour?\r\nFile1=Sample.cfg\r\nProperty1=Colour\r\n"
                "OptionA1=Red\r\nEffectA1=red\r\nOptionB1=Blue\r\nEffectB1=blue\r\nDefault1=A\r\n"
                "Text2=Size?\r\nFile2=Sample.cfg\r\nProperty2=Size\r\nOptionA2=S\r\n"
                "EffectA2=s\r\nOptionB2=L\r\nEffectB2=l\r\nDefault2=B\r\n");
  WriteDatabank("Sample.cfg", "");
  std::string out;
  // Only step 1 is given; step 2 takes its Default2 of B, and the saved file records both steps,
  // as "1=B" and "2=B".
  ASSERT_EQ(RunTalvdb({"wizard", "w.txt", "1=B", "--save-answers", "saved.txt"}, &out), 0);
  const std::string set = ReadDatabank("Sample.cfg");
  EXPECT_EQ(set, "Colour=blue\r\nSize=l\r\n");
  const std::string saved = ReadHostFile("work/saved.txt");
  EXPECT_TRUE(saved.starts_with("# Answers for the wizard script ")) << saved;
  EXPECT_NE(saved.find("w.txt\n"), std::string::npos) << saved;
  EXPECT_TRUE(saved.ends_with("\n1=B\n2=B\n")) << saved;

  WriteDatabank("Sample.cfg", "");
  // Replaying the saved answers on an emptied databank must rebuild exactly the same text.
  ASSERT_EQ(RunTalvdb({"wizard", "w.txt", "--answers=saved.txt"}, &out), 0);
  EXPECT_EQ(ReadDatabank("Sample.cfg"), set);
  // A pipe is never written: the run says so with the status of a failed write.
  test::MakeNoRegularFile(Host("work/pipe"));
  std::string err;
  EXPECT_EQ(RunTalvdb({"wizard", "w.txt", "--save-answers", "pipe"}, &out, "", &err), 4);
  EXPECT_NE(err.find("talvdb: save answers: SaveAnswers: "), std::string::npos) << err;
  // --save-answers with no file after it is a usage error.
  EXPECT_EQ(RunTalvdb({"wizard", "w.txt", "--save-answers"}), 2);
}

// check-script lists what the wizard passes over, and says so by its status.
TEST_F(TalvdbTest, CheckScriptListsMistakesAndExitsOneForThem) {
  WriteHostFile("work/good.txt", "Intro=Hi\r\n");
  WriteHostFile("work/bad.txt", "Text1=a\r\nOptionF1=x\r\n");
  std::string out;
  EXPECT_EQ(RunTalvdb({"check-script", "good.txt"}, &out), 0);
  EXPECT_EQ(out, "good.txt: no mistakes found\n");
  EXPECT_EQ(RunTalvdb({"check-script", "bad.txt"}, &out), 1);
  // Options run from A to E, so OptionF1 is reported as never used.
  EXPECT_EQ(out,
            "bad.txt: step 1, OptionF1: a step shows options A to E only; this is never used\n");
  // A script that does not exist counts as a mistake too, with status 1.
  EXPECT_EQ(RunTalvdb({"check-script", "gone.txt"}, &out), 1);
  EXPECT_TRUE(out.starts_with("gone.txt: the script gone.txt does not exist")) << out;
}

// A script that exists but cannot be read stops the run at once with one
// error, instead of paging to the bound; a missing one is a warning, once.
TEST_F(TalvdbTest, HeadlessWizardStopsAtAnUnreadableScript) {
  const test::NoRegularFile pipe = test::NoRegularFileIn(Host("work"), "pipe.txt");
  std::string out, err;
  // Status 1 with nothing on standard output; the count of newlines on standard error proves
  // exactly one line was written there.
  EXPECT_EQ(RunTalvdb({"wizard", pipe.name}, &out, "", &err), 1);
  EXPECT_EQ(out, "");
  EXPECT_TRUE(err.starts_with("talvdb: wizard: the script cannot be read: LineCount: ")) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

TEST_F(TalvdbTest, HeadlessWizardShowsTheExampleForAMissingScript) {
  std::string out, err;
  // A missing script is not a failure: the run exits 0 and writes one warning naming the example
  // it shows instead.
  EXPECT_EQ(RunTalvdb({"wizard", "missing.txt"}, &out, "", &err), 0);
  EXPECT_EQ(err,
            "talvdb: choose wizard script: warning: the script missing.txt was not found; "
            "the example " +
                ProgramDir() + "\\Default.txt is shown instead\n");
}

TEST_F(TalvdbTest, HeadlessWizardTakesAnswersFromAFile) {
  WriteHostFile("work/w.txt",
                "Text1=Colour?\r\nFile1=Sample.cfg\r\nProperty1=Colour\r\nOptionA1=Red\r\n"
                "EffectA1=red\r\nOptionB1=Blue\r\nEffectB1=blue\r\nDefault1=A\r\n"
                "Text2=Size?\r\nFile2=Sample.cfg\r\nProperty2=Size\r\nOptionA2=S\r\n"
                "EffectA2=s\r\nOptionB2=L\r\nEffectB2=l\r\nDefault2=A\r\n");
  WriteHostFile("work/full.txt", "# every step\n1=B\n2=B\n");
  // Lower case "b" and a trailing "#" comment are both accepted; the step not named takes the
  // script's default.
  WriteHostFile("work/partial.txt", "2=b  # the rest as the script suggests\n");
  struct Case {
    std::vector<std::string> args;
    std::string databank;
  } cases[] = {
      {{"wizard", "w.txt", "--answers", "full.txt"}, "Colour=blue\r\nSize=l\r\n"},
      {{"wizard", "w.txt", "--answers=partial.txt"}, "Colour=red\r\nSize=l\r\n"},
      // The command line's choice of a step goes over the file's.
      {{"wizard", "w.txt", "1=A", "--answers", "full.txt"}, "Colour=red\r\nSize=l\r\n"},
  };
  for (const Case& c : cases) {
    WriteDatabank("Sample.cfg", "");
    std::string out;
    // The fourth argument, the answers option or the command line's choice, labels which case
    // failed.
    EXPECT_EQ(RunTalvdb(c.args, &out), 0) << c.args[3];
    EXPECT_EQ(ReadDatabank("Sample.cfg"), c.databank) << c.args[3];
  }
}

TEST_F(TalvdbTest, HeadlessWizardStopsAtABadAnswersLineBeforeWritingAnything) {
  WriteHostFile("work/w.txt",
                "Text1=a\r\nFile1=Sample.cfg\r\nProperty1=P\r\nOptionA1=x\r\n"
                "EffectA1=1\r\nDefault1=A\r\n");
  WriteDatabank("Sample.cfg", "P=kept\r\n");
  WriteHostFile("work/bad.txt", "1=A\n\n2=A\n");
  std::string out, err;
  // All answers are checked before any step runs, so the failure leaves the databank as it was and
  // creates no log.
  EXPECT_EQ(RunTalvdb({"wizard", "w.txt", "--answers", "bad.txt"}, &out, "", &err), 1);
  EXPECT_EQ(err, "talvdb: Answers: read line 3 [bad.txt]: the script has no step 2 (2=A)\n");
  EXPECT_EQ(out, "");
  EXPECT_EQ(ReadDatabank("Sample.cfg"), "P=kept\r\n");
  EXPECT_FALSE(HostFileExists("prog/Database_IO.log"));
  // --answers with no file after it is a usage error.
  EXPECT_EQ(RunTalvdb({"wizard", "w.txt", "--answers"}), 2);
}

TEST_F(TalvdbTest, HelpDescribesEveryCommand) {
  std::string out;
  ASSERT_EQ(RunTalvdb({"--help"}, &out), 0);
  for (const char* command :
       {"query DATABANK KEY", "set DATABANK KEY VALUE", "wizard SCRIPT [--answers FILE]"})
    EXPECT_NE(out.find(command), std::string::npos) << command;
  ASSERT_EQ(RunTalvdb({"query", "--help"}, &out), 0);
  // rfind at position 0 checks that a command's own help starts with its usage line.
  EXPECT_EQ(out.rfind("talvdb query DATABANK KEY\n", 0), 0u);
}

}  // namespace

namespace {

// A log line that cannot be written does not fail the operation that wrote
// its data: it is a warning, given once until that log works again.
TEST_F(TalvdbTest, ALogThatCannotBeWrittenIsAWarningNotAFailure) {
  WriteDatabank("cfg.txt", "Colour=Red\r\n");
  // A folder under the log's name makes every append to it fail.
  std::filesystem::create_directories(Host("prog/Database_IO.log"));  // no file can be appended
  std::string out, err;
  // The set still succeeds with status 0 and writes its data; the log failure only reaches
  // standard error as a warning.
  EXPECT_EQ(RunTalvdb({"--log", "set", "cfg.txt", "Size", "5"}, &out, "", &err), 0);
  EXPECT_NE(err.find("talvdb: warning: log line not written: Set: open for appending ["),
            std::string::npos)
      << err;
  EXPECT_EQ(ReadDatabank("cfg.txt"), "Colour=Red\r\nSize=5\r\n");

  // In a batch the warning rides on the first answer only; the second set, against the same broken
  // log, gives none.
  ASSERT_EQ(RunTalvdb({"--log", "--batch"}, &out,
                      "[\"set\",\"cfg.txt\",\"Size\",\"6\"]\n"
                      "[\"set\",\"cfg.txt\",\"Size\",\"7\"]\n"),
            0);
  std::istringstream answers(out);
  std::string first, second;
  std::getline(answers, first);
  std::getline(answers, second);
  nlohmann::json a = nlohmann::json::parse(first), b = nlohmann::json::parse(second);
  EXPECT_TRUE(a.contains("ok"));
  EXPECT_NE(a.value("warning", "").find("Is a directory"), std::string::npos) << first;
  EXPECT_TRUE(b.contains("ok"));
  EXPECT_FALSE(b.contains("warning")) << "the same log warned twice: " << second;
  EXPECT_EQ(ReadDatabank("cfg.txt"), "Colour=Red\r\nSize=7\r\n");
}

}  // namespace

namespace {

namespace fs = std::filesystem;

// "Operation: action [path]: reason", the shape of every failure reported.
const std::regex kFailureShape(R"([A-Z][A-Za-z]*: [^\[]+ \[.+\]: .+)");

// talvdb reports every failure with its operation, path and reason.
TEST_F(TalvdbTest, NamesOperationPathAndReasonOfEveryFailure) {
  // A folder named like a databank makes both the set and the remove-entry on it fail.
  fs::create_directories(Host("prog/folder.txt"));
  std::string out;
  // The third line's value holds a CRLF that would plant a second line, so it must be refused like
  // the other three failures.
  ASSERT_EQ(RunTalvdb({"--batch"}, &out,
                      "[\"set\",\"folder.txt\",\"a\",\"1\"]\n"
                      "[\"line-count\",\"missing.txt\"]\n"
                      "[\"set\",\"cfg.txt\",\"a\",\"x\\r\\nb=planted\"]\n"
                      "[\"remove-entry\",\"folder.txt\",\"a\"]\n"),
            0);
  std::istringstream lines(out);
  const std::string head = "{\"error\":\"", tail = "\"}";
  int errors = 0;
  for (std::string line; std::getline(lines, line);) {
    ASSERT_TRUE(line.starts_with(head) && line.ends_with(tail)) << line;
    std::string message = line.substr(head.size(), line.size() - head.size() - tail.size());
    // Each message must match "Operation: action [path]: reason", for example "Set: open for
    // appending [path]: reason".
    EXPECT_TRUE(std::regex_match(message, kFailureShape)) << line;
    ++errors;
  }
  EXPECT_EQ(errors, 4);
  // The refused value left no cfg.txt behind at all.
  EXPECT_FALSE(HostFileExists("prog/cfg.txt"));
}

}  // namespace
