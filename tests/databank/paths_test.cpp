// Databank names to paths, the set-up of databank access, and line parts.
#include <gtest/gtest.h>

#include <cstdlib>

#include "databank/paths.h"
#include "databank/query.h"
#include "databank/state.h"
#include "platform/env.h"
#include "platform/failure.h"
#include "tests/support/scratch.h"

namespace {

// The fixture does not call DataInit, so the first operation of a test sets up access itself.
class DatabankPathsTest : public ScratchTest {};

// Any name without a colon is joined to RunPath with one backslash, even when the name starts with
// backslashes, so separators can double. A name with a colon is returned unchanged.
TEST_F(DatabankPathsTest, NamesResolveUnderTheProgramDirectoryUnlessTheyHoldAColon) {
  Data::state().TempDir = "C:\\Temp";
  Data::state().RunPath = "C:\\Prog";
  struct Case {
    const char* name;
    const char* path;
  } cases[] = {
      {"STATUS", "C:\\Prog\\STATUS"},
      {"sub\\x", "C:\\Prog\\sub\\x"},
      {"C:\\FileLoc", "C:\\FileLoc"},
      {"odd:name", "odd:name"},
      {"\\cfg.txt", "C:\\Prog\\\\cfg.txt"},
      {"\\\\server\\share\\cfg", "C:\\Prog\\\\\\server\\share\\cfg"},
  };
  for (const Case& c : cases) EXPECT_EQ(Data::ResolveDatabankPath(c.name), c.path) << c.name;
}

TEST_F(DatabankPathsTest, RepeatedNameIsAnsweredFromTheMemoEvenAfterRunPathChanged) {
  Data::state().TempDir = "C:\\Temp";
  Data::state().RunPath = "C:\\Prog";
  EXPECT_EQ(Data::ResolveDatabankPath("cfg"), "C:\\Prog\\cfg");
  Data::state().RunPath = "C:\\Other";
  // The answer for a name is memoised, so the later change of RunPath is not seen. Turning caching
  // off bypasses the memo.
  EXPECT_EQ(Data::ResolveDatabankPath("cfg"), "C:\\Prog\\cfg");
  Data::state().CachingOff = true;
  EXPECT_EQ(Data::ResolveDatabankPath("cfg"), "C:\\Other\\cfg");
}

// A RunPath that starts with two backslashes gets TempDir and a backslash put in front of it.
TEST_F(DatabankPathsTest, ANetworkProgramDirectoryGetsTheTempDirInFront) {
  Data::state().TempDir = "C:\\Temp";
  Data::state().RunPath = "\\\\server\\prog";
  EXPECT_EQ(Data::ResolveDatabankPath("cfg"), "C:\\Temp\\\\server\\prog\\cfg");
}

// The first call fills TempDir and RunPath with the scratch temporary and program folders.
TEST_F(DatabankPathsTest, TheFirstOperationSetsUpAccess) {
  EXPECT_EQ(Data::ResolveDatabankPath("cfg"), ProgramDir() + "\\cfg");
  EXPECT_EQ(Data::state().TempDir, TempDir());
  EXPECT_EQ(Data::state().RunPath, ProgramDir());
}

struct TempDirCase {
  const char* name;
  const char* location;  // content of C:\FileLoc, or null for none
  const char* talv;
  const char* temp;
  const char* tmp;
  const char* expected;  // "PROG" for the program's directory
  bool writtenBack;
};

// ctest lists a parameter by what it prints: its name, not its bytes.
void PrintTo(const TempDirCase& c, std::ostream* out) {
  *out << c.name;
}

class DataInitChoiceTest : public ScratchTest, public ::testing::WithParamInterface<TempDirCase> {};

// The cases show the order of choice: the "Temporary path" in C:\FileLoc, then TALV, then TEMP,
// then TMP, and finally the program folder. When FileLoc did not supply the choice, the choice is
// appended to FileLoc after its existing content.
TEST_P(DataInitChoiceTest, ChoosesTheTemporaryDirectory) {
  const TempDirCase& c = GetParam();
  if (c.location) WriteHostFile("drives/c/FileLoc", c.location);
  // A null value unsets the variable, so a value from the surrounding environment cannot decide
  // the case.
  auto put = [](const char* name, const char* value) {
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  };
  put("TALV", c.talv);
  put("TEMP", c.temp);
  put("TMP", c.tmp);
  LogsOn();
  Data::DataInit();
  std::string expected = std::string(c.expected) == "PROG" ? ProgramDir() : c.expected;
  EXPECT_EQ(Data::state().TempDir, expected);
  EXPECT_EQ(Data::state().RunPath, ProgramDir());
  std::string stored = ReadHostFile("drives/c/FileLoc");
  if (c.writtenBack) {
    EXPECT_EQ(stored,
              std::string(c.location ? c.location : "") + "Temporary path=" + expected + "\r\n");
  } else {
    EXPECT_EQ(stored, c.location ? c.location : "");
  }
  auto log = LogMessages();
  // Initialisation ends its log with its message followed by a line of three spaces.
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2], "Innitialized databank access with tempdir [" + expected +
                                     "], runpath [" + ProgramDir() + "]");
  EXPECT_EQ(log.back(), "   ");
}

INSTANTIATE_TEST_SUITE_P(
    Sources, DataInitChoiceTest,
    ::testing::Values(TempDirCase{"Location", "Temporary path=D:\\Shared\r\n", "T:\\x", "Z:\\t",
                                  nullptr, "D:\\Shared", false},
                      TempDirCase{"Talv", nullptr, "T:\\x", "Z:\\t", "Z:\\u", "T:\\x", true},
                      TempDirCase{"Temp", "Other=1\r\n", nullptr, "Z:\\t", "Z:\\u", "Z:\\t", true},
                      TempDirCase{"Tmp", nullptr, nullptr, nullptr, "Z:\\u", "Z:\\u", true},
                      TempDirCase{"ProgramDir", nullptr, nullptr, nullptr, nullptr, "PROG", true}),
    [](const auto& test) { return std::string(test.param.name); });

// Every file on a network file system that other machines share.
class SharedByMachines : public platform::EnvWrapper {
 public:
  // Every call goes to the default environment except FileSystemType, which reports the same type
  // for every path.
  SharedByMachines() : EnvWrapper(platform::Env::Default()) {}
  platform::HostError FileSystemType(const std::string&, int64_t& type) override {
    type = 0x65735546;  // FUSE
    return {};
  }
};

// On a shared file system, FileLoc's path is used only when it is a folder on this machine.
// Otherwise TEMP is chosen and FileLoc is left as it was. TempDir() does exist here, so the second
// initialisation takes it.
TEST_F(DatabankPathsTest, ASharedLocationGivesOnlyATemporaryPathThatIsAFolderHere) {
  SharedByMachines host;
  platform::UseEnv(&host);
  setenv("TEMP", "Z:\\mine", 1);
  unsetenv("TALV");
  const std::string elsewhere = "Temporary path=D:\\OtherMachines\r\n";
  WriteHostFile("drives/c/FileLoc", elsewhere);
  Data::DataInit();
  EXPECT_EQ(Data::state().TempDir, "Z:\\mine");
  EXPECT_EQ(ReadHostFile("drives/c/FileLoc"), elsewhere);  // left to the machines it suits

  const std::string here = "Temporary path=" + TempDir() + "\r\n";
  WriteHostFile("drives/c/FileLoc", here);
  Data::DataInit();
  EXPECT_EQ(Data::state().TempDir, TempDir());
  platform::UseEnv(nullptr);
}

TEST_F(DatabankPathsTest, KeyAndValueOfALine) {
  // The key and the value are trimmed of spaces, but a tab stays in the key. The line is split at
  // its first "=". Without an "=", the value is the whole trimmed line and KeyOfLine throws.
  EXPECT_EQ(Data::KeyOfLine("  Colour  =  a = b  "), "Colour");
  EXPECT_EQ(Data::ValueOfLine("  Colour  =  a = b  "), "a = b");
  EXPECT_EQ(Data::ValueOfLine("  no equals  "), "no equals");
  EXPECT_EQ(Data::KeyOfLine("Key\t= v"), "Key\t");
  EXPECT_THROW(Data::KeyOfLine("no equals"), platform::Failure);
}

}  // namespace
