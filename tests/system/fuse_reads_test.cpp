// Every reader of the store on a real file system that reads badly: a FUSE
// file system (tests/faultfs) that gives at most 1,000 bytes a read, as
// FUSE and network file systems may, or fails reads with EIO from a chosen
// byte on. Only a read of 0 bytes is the end of a file:
//
// - With short reads every operation answers and writes as on a plain disk.
// - With a read error every operation fails with the usual failure, naming
//   the file and the host's reason, and no file changes.
//
// The operations run through the store's functions, each as a new process
// would, and through talvdb as a real process. Mounting needs root's powers
// and /dev/fuse; without them the tests say they are skipped.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/headless_view.h"
#include "app/modules.h"
#include "app/wizard.h"
#include "databank/lines.h"
#include "databank/query.h"
#include "databank/serial.h"
#include "databank/set.h"
#include "databank/state.h"
#include "interface/entries.h"
#include "interface/state.h"
#include "platform/failure.h"
#include "platform/host.h"
#include "platform/paths.h"
#include "status/application.h"
#include "status/information.h"
#include "status/registration.h"
#include "status/state.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fault_fs.h"
#include "tests/support/scratch.h"

namespace {

namespace fs = std::filesystem;

using Files = std::map<std::string, std::string>;  // path under the scratch folder: bytes

constexpr const char* kShortReads = "--short-reads=1000";
constexpr int64_t kDatabankError = 2600;

// 200 lines, the series Item1 .. Item6 from line 160 (counted from 0).
std::string Databank() {
  return NumberedDatabank(200, 160);
}

// A registry of 200 lines whose applications' entries lie past byte 3,700.
std::string Registry() {
  std::string text = Databank();
  const size_t at = text.find("Key150=");
  return text.substr(0, at) + "Tool ID=42\r\nTool running=Yes\r\nPickstep running=No\r\n" +
         text.substr(at);
}

// Three entries; the first, of 1,300 bytes, crosses the first short read.
std::string Queue() {
  const std::string header = "--- Entry by BXQ Default on 03-01-2024 10:00:00\r\n";
  auto text = [](int entry, int lines) {
    std::string body;
    char line[48];
    for (int k = 0; k < lines; ++k) {
      std::snprintf(line, sizeof line, "message %d line %02d ....................\r\n", entry, k);
      body += line;
    }
    return body;
  };
  return header + text(1, 32) + header + text(2, 8) + header + text(3, 8);
}

// A wizard script whose pages come after 150 lines of notes. Its target is
// a bare name: the databank of that name in the program's directory.
std::string Script() {
  std::string text;
  char line[32];
  for (int i = 0; i < 150; ++i) {
    std::snprintf(line, sizeof line, "Note%03d=Val%03d-abcdefgh\r\n", i, i);
    text += line;
  }
  return text +
         "Intro=Welcome\r\nText1=Pick a colour\r\nFile1=target.txt\r\nProperty1=Colour\r\n"
         "OptionA1=Red\r\nEffectA1=red\r\nOptionB1=Blue\r\nEffectB1=blue\r\nDefault1=B\r\n"
         "Text2=Pick a size\r\nFile2=target.txt\r\nProperty2=Size\r\nOptionA2=Small\r\n"
         "EffectA2=S\r\nOptionC2=Large\r\nEffectC2=L\r\n";
}

// What an operation gave: its answer as text, or its failure.
struct Outcome {
  bool failed = false;
  std::string text;  // the answer, or the failure's message
  std::string path;  // the path the failure names
  std::string reason;
};

class FuseReadsTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    if (std::string why = test::FaultFs::Unavailable(); !why.empty()) GTEST_SKIP() << why;
    fs::create_directories(Host("mnt"));
  }

  // The files every case starts from: in the folder that is mounted, and
  // the wizard's target in the program's directory.
  static Files Start() {
    return {{"back/cfg.txt", Databank()},
            {"back/STATUS", Registry()},
            {"back/queue.txt", Queue()},
            {"back/script.txt", Script()},
            {"prog/target.txt", "Size=M\r\n"}};
  }

  void Restore() {
    fs::remove_all(Host("back"));
    fs::create_directories(Host("back/tmp"));
    for (const auto& [relative, bytes] : Start()) WriteHostFile(relative, bytes);
  }

  // The files of the mounted folder and the wizard's target.
  Files Snapshot() const {
    Files files;
    for (const auto& entry : fs::recursive_directory_iterator(Host("back"))) {
      if (entry.is_directory()) continue;
      std::string relative = fs::relative(entry.path(), root_).string();
      files[relative] = entry.is_regular_file() ? ReadHostFile(relative) : "(not a file)";
    }
    files["prog/target.txt"] = ReadHostFile("prog/target.txt");
    return files;
  }

  // The Windows path of a file in the folder the operations see: the
  // backing folder itself for a plain disk, else the mount.
  std::string At(const std::string& name) const {
    return platform::WindowsFormOf(Host(folder_ + "/" + name).string());
  }

  // The modules as a new process has them, working in the folder.
  void NewProcess() {
    ResetAllModules();
    test::UseFakeClock(platform::LocalTime{2024, 3, 1, 10, 0, 0, 0});
    Data::state().TempDir = At("tmp");
    Data::state().RunPath = ProgramDir();
    File::state().InterfaceTempDir = At("tmp");
    STATUS::state().StatusPath = At("STATUS");
    LogsOn();
  }

  static Outcome Run(const std::function<std::string()>& operation) {
    Outcome outcome;
    try {
      outcome.text = operation();
    } catch (const platform::Failure& failure) {
      outcome = {true, failure.what(), failure.path(), failure.reason()};
    }
    return outcome;
  }

  // Runs operation from the start files, on a plain disk when faults is
  // empty, else through the test file system with those faults; the
  // outcome, and the files it leaves in after.
  Outcome RunOn(const std::vector<std::string>& faults,
                const std::function<std::string()>& operation, Files& after) {
    Restore();
    Outcome outcome;
    if (faults.empty()) {
      folder_ = "back";
      NewProcess();
      outcome = Run(operation);
    } else {
      test::FaultFs mount(Host("back"), Host("mnt"), faults);
      if (!mount.mounted()) ADD_FAILURE() << mount.failure();
      folder_ = "mnt";
      NewProcess();
      if (mount.mounted()) outcome = Run(operation);
    }
    after = Snapshot();
    return outcome;
  }

  // A run of talvdb as RunOn runs an operation; "@name" in args is the
  // path of that file in the folder.
  struct Talvdb {
    int status = -1;
    std::string out, err;
    Files files;
  };
  Talvdb RunTalvdbOn(const std::vector<std::string>& faults, std::vector<std::string> args) {
    Restore();
    Talvdb result;
    std::optional<test::FaultFs> mount;
    if (!faults.empty()) {
      mount.emplace(Host("back"), Host("mnt"), faults);
      if (!mount->mounted()) ADD_FAILURE() << mount->failure();
    }
    folder_ = mount ? "mnt" : "back";
    for (std::string& a : args)
      if (a.starts_with("@")) a = At(a.substr(1));
    if (!mount || mount->mounted()) result.status = RunTalvdb(args, &result.out, "", &result.err);
    mount.reset();
    result.files = Snapshot();
    return result;
  }

  std::string folder_ = "back";
};

// How the files got differ from those wanted, briefly; empty when they do not.
std::string Differences(const Files& got, const Files& wanted) {
  std::string differences;
  for (const auto& [name, bytes] : got) {
    auto it = wanted.find(name);
    if (it == wanted.end()) {
      differences += name + " is new; ";
    } else if (it->second != bytes) {
      size_t at = 0;
      while (at < bytes.size() && at < it->second.size() && bytes[at] == it->second[at]) ++at;
      differences += name + " has " + std::to_string(bytes.size()) + " bytes, not " +
                     std::to_string(it->second.size()) + ", from byte " + std::to_string(at) + "; ";
    }
  }
  for (const auto& [name, bytes] : wanted)
    if (!got.contains(name)) differences += name + " is gone; ";
  return differences;
}

std::string Flag(bool flag) {
  return flag ? "True" : "False";
}

std::string Pair(const text::TextPair& pair) {
  return pair.first + "\t" + pair.second;
}

struct Case {
  const char* name;
  const char* file;  // the file that the operation reads, in the folder
  std::function<std::string()> run;
  int64_t errorFrom = kDatabankError;
};

TEST_F(FuseReadsTest, EveryReaderReadsToTheEndAndFailsOnAnError) {
  auto db = [this] { return At("cfg.txt"); };
  auto queue = [this] { return At("queue.txt"); };
  const std::string longer = "a value much longer than the room it had";
  const Case cases[] = {
      {"Query of line 150", "cfg.txt", [&] { return Data::Query(db(), "Key150"); }},
      {"CountSeries", "cfg.txt", [&] { return std::to_string(Data::CountSeries(db(), "Item")); }},
      {"LineCount", "cfg.txt", [&] { return std::to_string(Data::LineCount(db())); }},
      {"QueryByLineNumber", "cfg.txt", [&] { return Pair(Data::QueryByLineNumber(db(), 151)); }},
      {"FindEntry", "cfg.txt", [&] { return Data::FindEntry(db(), "val150"); }},
      {"FindSerial", "cfg.txt",
       [&] { return Data::FindSerial(db(), "Item", "member4-abcdefghi"); }},
      {"Set that rebuilds", "cfg.txt",
       [&] {
         std::string value = longer;
         Data::Set(db(), "Key010", value);
         return value;
       }},
      {"Set of the same length", "cfg.txt",
       [&] {
         std::string value = "VAL150-ABCDEFGHI";
         Data::Set(db(), "Key150", value);
         return value;
       }},
      {"Set of a new key", "cfg.txt",
       [&] {
         std::string value = "new";
         Data::Set(db(), "NewKey", value);
         return value;
       }},
      {"RemoveEntry", "cfg.txt",
       [&] {
         Data::RemoveEntry(db(), "Key010");
         return "";
       }},
      {"RemoveAllSerials", "cfg.txt",
       [&] {
         Data::RemoveAllSerials(db(), "Item");
         return "";
       }},
      {"RemoveSerial", "cfg.txt",
       [&] {
         Data::RemoveSerial(db(), "Item", "member2-abcdefghi");
         return "";
       }},
      {"AppendSerial", "cfg.txt",
       [&] {
         std::string value = "member7";
         Data::AppendSerial(db(), "Item", value);
         return value;
       }},
      {"ReadEntry", "queue.txt",
       [&] {
         std::string name = queue();
         return File::ReadEntry(name);
       },
       40},
      {"DeleteTopEntry", "queue.txt",
       [&] {
         std::string name = queue();
         File::DeleteTopEntry(name);
         return "";
       },
       400},
      {"GetAppInfo", "STATUS", [] { return STATUS::GetAppInfo("Tool", "ID"); }},
      {"IsRunning", "STATUS", [] { return Flag(STATUS::IsRunning("Tool")); }},
      {"RegisterApplication", "STATUS",
       [] {
         STATUS::RegisterApplication("Pickstep");
         return "";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Files plainFiles, shortFiles, errorFiles;
    const Outcome plain = RunOn({}, c.run, plainFiles);
    ASSERT_FALSE(plain.failed) << plain.text;

    const Outcome shortened = RunOn({kShortReads}, c.run, shortFiles);
    EXPECT_FALSE(shortened.failed) << shortened.text;
    EXPECT_EQ(shortened.text, plain.text);
    EXPECT_EQ(Differences(shortFiles, plainFiles), "");

    const Outcome failed = RunOn({"--eio-from=" + std::to_string(c.errorFrom)}, c.run, errorFiles);
    if (failed.failed) {
      EXPECT_EQ(failed.path, At(c.file)) << failed.text;
      EXPECT_EQ(failed.reason, "Input/output error") << failed.text;
    } else {
      ADD_FAILURE() << "a read error, and it answered [" << failed.text << "]";
    }
    EXPECT_EQ(Differences(errorFiles, Start()), "") << "a failed operation changed a file";
  }
}

// talvdb as a real process: with short reads it prints and writes as on a
// plain disk; with a read error it exits with a failure that names the file
// on standard error, and changes nothing.
struct ProcessCase {
  std::vector<std::string> args;  // "@name": the file's path in the folder
  const char* file;
  int64_t errorFrom = kDatabankError;
  // Whether a read error ends the run with a failure. The wizard reports a
  // failed action and goes on with the next, as its window does; on a script
  // it cannot read it pages on until its bound of pages, so its read errors
  // are shown in process (WizardReportsAReadErrorOfItsScript).
  bool errorRun = true;
};

TEST_F(FuseReadsTest, TalvdbFailsOnAReadErrorAndOtherwiseAnswersAsOnAPlainDisk) {
  const ProcessCase cases[] = {
      {{"query", "@cfg.txt", "Key150"}, "cfg.txt"},
      {{"line-count", "@cfg.txt"}, "cfg.txt"},
      {{"find-serial", "@cfg.txt", "Item", "member4-abcdefghi"}, "cfg.txt"},
      {{"set", "@cfg.txt", "Key010", "a value much longer than the room it had"}, "cfg.txt"},
      {{"set", "@cfg.txt", "Key150", "VAL150-ABCDEFGHI"}, "cfg.txt"},
      {{"remove-all-serials", "@cfg.txt", "Item"}, "cfg.txt"},
      {{"read-entry", "@queue.txt"}, "queue.txt", 40},
      {{"delete-top-entry", "@queue.txt"}, "queue.txt", 400},
      {{"wizard", "@script.txt", "1=A", "2=A"}, "script.txt", kDatabankError, false},
  };
  for (const ProcessCase& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const Talvdb plain = RunTalvdbOn({}, c.args);
    ASSERT_EQ(plain.status, 0) << plain.err;
    const Talvdb shortened = RunTalvdbOn({kShortReads}, c.args);
    EXPECT_EQ(shortened.status, 0) << shortened.err;
    EXPECT_EQ(shortened.out, plain.out);
    EXPECT_EQ(Differences(shortened.files, plain.files), "");

    if (!c.errorRun) continue;
    const Talvdb failed = RunTalvdbOn({"--eio-from=" + std::to_string(c.errorFrom)}, c.args);
    EXPECT_NE(failed.status, 0) << failed.out;
    EXPECT_NE(failed.err.find("[" + At(c.file) + "]: Input/output error"), std::string::npos)
        << failed.err;
    EXPECT_EQ(Differences(failed.files, Start()), "") << "a failed operation changed a file";
  }
}

// The wizard in this process: its pages, choosing A on each, and what it
// writes to standard error, where a failed action is reported.
std::string WalkWizard(const std::string& script) {
  std::stringstream errors;
  std::streambuf* previous = std::cerr.rdbuf(errors.rdbuf());
  platform::SetCommandLine(script);
  HeadlessView view;
  std::string pages;
  try {
    Wizard::Load(view);
    for (int page = 0; page < 6 && !view.closed; ++page) {
      pages += view.phase + "|" + view.text + "|" + std::to_string(view.selected) + "\n";
      if (view.options[0].visible) {
        view.SetOptionSelected(0);
        Wizard::OptionClicked(view, 0);
      }
      Wizard::NextClicked(view);
    }
  } catch (...) {
    std::cerr.rdbuf(previous);
    throw;
  }
  std::cerr.rdbuf(previous);
  return pages + errors.str();
}

TEST_F(FuseReadsTest, WizardReportsAReadErrorOfItsScript) {
  auto walk = [this] { return WalkWizard(At("script.txt")); };
  Files plainFiles, shortFiles, errorFiles;
  const Outcome plain = RunOn({}, walk, plainFiles);
  EXPECT_EQ(plain.text.find("pickstep:"), std::string::npos) << plain.text;
  EXPECT_NE(plain.text.find("Pick a size"), std::string::npos) << plain.text;

  const Outcome shortened = RunOn({kShortReads}, walk, shortFiles);
  EXPECT_EQ(shortened.text, plain.text);
  EXPECT_EQ(Differences(shortFiles, plainFiles), "");

  const Outcome failed = RunOn({"--eio-from=2600"}, walk, errorFiles);
  EXPECT_NE(failed.text.find("[" + At("script.txt") + "]: Input/output error"), std::string::npos)
      << failed.text;
  EXPECT_EQ(Differences(errorFiles, Start()), "") << "a failed read changed a file";
}

}  // namespace
