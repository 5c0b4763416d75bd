// Interface-file access: the temporary directory and the completion of names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "interface/paths.h"
#include "interface/state.h"
#include "tests/support/scratch.h"

namespace {

class InterfaceSetupTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    File::state().InterfaceTempDir = "C:\\Temp";
  }
};

TEST_F(InterfaceSetupTest, NamesAreCompletedByTheColonRuleFirst) {
  struct Case {
    std::string name, path, nameAfter;
  } cases[] = {
      {"Orders.txt", ProgramDir() + "\\Orders.txt", ProgramDir() + "\\Orders.txt"},
      {"\\Orders.txt", ProgramDir() + "\\\\Orders.txt", ProgramDir() + "\\\\Orders.txt"},
      {"D:\\Queue\\in.txt", "D:\\Queue\\in.txt", "D:\\Queue\\in.txt"},
      {"\\odd:name", "C:\\Temp\\odd:name", "\\odd:name"},
  };
  for (Case& c : cases) {
    std::string name = c.name;
    EXPECT_EQ(File::ResolveInterfacePath(name), c.path) << c.name;
    EXPECT_EQ(name, c.nameAfter) << c.name;
  }
}

TEST_F(InterfaceSetupTest, ARepeatedNameReturnsTheRememberedPathAndLeavesTheTextAlone) {
  std::string name = "Orders.txt";
  File::ResolveInterfacePath(name);
  name = "Orders.txt";
  EXPECT_EQ(File::ResolveInterfacePath(name), ProgramDir() + "\\Orders.txt");
  EXPECT_EQ(name, "Orders.txt");
}

TEST_F(InterfaceSetupTest, ANetworkProgramDirectoryGetsTheTempDirInFront) {
  // Seen through the drive-less form of a host folder: a program directory in
  // Windows form that begins with a backslash cannot come from the host, so
  // the rule is shown on the completed name instead.
  std::string name = "\\\\server\\share:x";
  EXPECT_EQ(File::ResolveInterfacePath(name), "C:\\Temp\\\\server\\share:x");
}

// The choice itself is the databank's (its table of sources is in the
// databank's tests); interface access takes it and logs it as its own.
TEST_F(InterfaceSetupTest, TakesTheStoresTemporaryDirectoryAndLogsIt) {
  setenv("TALV", "T:\\x", 1);
  LogsOn();
  File::InitInterfaceAccess();
  EXPECT_EQ(File::state().InterfaceTempDir, "T:\\x");
  EXPECT_EQ(ReadHostFile("drives/c/FileLoc"), "Temporary path=T:\\x\r\n");
  EXPECT_EQ(
      LogMessages("BXQ_use.log"),
      (std::vector<std::string>{"Innitialized interface file access with tempdir [T:\\x]", "   "}));
}

TEST_F(InterfaceSetupTest, WithTheLogOffNothingIsLogged) {
  File::InitInterfaceAccess();
  EXPECT_FALSE(HostFileExists("prog/BXQ_use.log"));
}

TEST_F(InterfaceSetupTest, SwapNamesCarryTheFileNameACounterAndARandomPart) {
  WriteHostFile("drives/d/Queue/Orders.txt", "x");
  const std::string prefix = "C:\\Temp\\BXQ.Orders.txt.1.";
  std::string swap = File::InterfaceSwapName("d:\\queue\\ORDERS.TXT");
  ASSERT_EQ(swap.rfind(prefix, 0), 0u) << swap;
  ASSERT_EQ(swap.substr(swap.size() - 4), ".TMP");
  std::string random = swap.substr(prefix.size(), swap.size() - prefix.size() - 4);
  EXPECT_LE(std::stoul(random, nullptr, 16), 4095u) << swap;
}

TEST_F(InterfaceSetupTest, ATakenSwapNameMovesOnToTheNextCounter) {
  WriteHostFile("drives/d/Orders.txt", "x");
  File::state().InterfaceTempDir = "D:";
  for (int r = 0; r <= 4095; ++r) {
    char name[64];
    std::snprintf(name, sizeof name, "drives/d/BXQ.Orders.txt.1.%X.TMP", r);
    WriteHostFile(name, "");
  }
  std::string swap = File::InterfaceSwapName("D:\\Orders.txt");
  EXPECT_EQ(swap.rfind("D:\\BXQ.Orders.txt.2.", 0), 0u) << swap;
}

}  // namespace
