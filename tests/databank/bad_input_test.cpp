// Bad input of every kind that the store meets from outside: odd bytes and
// line ends, huge lines, keys and files, folders and vanishing files where
// databanks are expected, files that another program changes while they are
// read, and unusable drives. Each gives the right result or a failure that
// names its operation, path and reason; the process goes on and no entry is
// lost.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/declarations.h"
#include "app/headless_view.h"
#include "app/modules.h"
#include "app/wizard.h"
#include "databank/lifestate.h"
#include "databank/lines.h"
#include "databank/query.h"
#include "databank/serial.h"
#include "databank/set.h"
#include "databank/state.h"
#include "platform/failure.h"
#include "platform/host.h"
#include "tests/support/fault_env.h"
#include "tests/support/host_tools.h"
#include "tests/support/scratch.h"
#ifdef _WIN32
#include "tests/windows/wine.h"
#endif

namespace {

namespace fs = std::filesystem;

// "Operation: action [path]: reason", the shape of every failure we report.
const std::regex kFailureShape(R"([A-Z][A-Za-z]*: [^\[]+ \[.+\]: .+)");

class BadInputTest : public ScratchTest {
 protected:
  std::string Set(const std::string& key, std::string value, const std::string& db = "cfg.txt") {
    Data::Set(db, key, value);
    return value;
  }

  // Runs call, which must fail as the operation on a path holding pathPart.
  void ExpectFailure(const std::function<void()>& call, const std::string& operation,
                     const std::string& pathPart, const std::string& reason = "") {
    try {
      call();
      ADD_FAILURE() << operation << " did not fail";
    } catch (const platform::Failure& failure) {
      EXPECT_EQ(failure.operation(), operation) << failure.what();
      EXPECT_NE(failure.path().find(pathPart), std::string::npos) << failure.what();
      EXPECT_FALSE(failure.reason().empty()) << failure.what();
      if (!reason.empty()) {
        EXPECT_EQ(failure.reason(), reason);
      }
      EXPECT_TRUE(std::regex_match(std::string(failure.what()), kFailureShape)) << failure.what();
    }
  }
};

struct OddBytes {
  const char* what;
  std::string bytes;
  std::string key, value;  // Query(key) gives value
  int32_t lines;           // LineCount
  int32_t number;          // QueryByLineNumber(number) gives pair
  text::TextPair pair;
};

TEST_F(BadInputTest, OddBytesAndLineEndsReadAsTheirLines) {
  const std::vector<OddBytes> cases = {
      {"NUL bytes",
       std::string("a=1\r\nk\0y=v\0l\r\n\0=\0\r\n", 18),
       std::string("k\0y", 3),
       std::string("v\0l", 3),
       3,
       2,
       {std::string("k\0y", 3), std::string("v\0l", 3)}},
      {"CR only", "a=1\rb = 2 \rc=3", "B", "2", 3, 3, {"c", "3"}},
      {"LF only", "a=1\nb=2\n\n", "b", "2", 2, 2, {"b", "2"}},
      {"mixed ends", "a=1\r\n\rb=2\n\r\nc=3\r", "c", "3", 5, 3, {"b", "2"}},
      {"UTF-8",
       "Gr\xc3\xb6\xc3\x9f"
       "e=\xe6\x97\xa5\xe6\x9c\xac\r\n",
       "GR\xc3\xb6\xc3\x9f"
       "E",
       "\xe6\x97\xa5\xe6\x9c\xac",
       1,
       1,
       {"Gr\xc3\xb6\xc3\x9f"
        "e",
        "\xe6\x97\xa5\xe6\x9c\xac"}},
      {"code page 1252",
       "\xe9t\xe9=\x80\x9f\xff\r\n",
       "\xc9T\xc9",
       "\x80\x9f\xff",
       1,
       1,
       {"\xe9t\xe9", "\x80\x9f\xff"}},
  };
  for (const OddBytes& c : cases) {
    SCOPED_TRACE(c.what);
    ResetAllModules();
    WriteDatabank("odd.txt", c.bytes);
    EXPECT_EQ(Data::Query("odd.txt", c.key), c.value);
    EXPECT_EQ(Data::LineCount("odd.txt"), c.lines);
    EXPECT_EQ(Data::QueryByLineNumber("odd.txt", c.number), c.pair);
  }
}

struct OddWrite {
  const char* what;
  std::string before;
  std::string key, value;
  std::string after;
};

TEST_F(BadInputTest, SetOnOddBytesKeepsEveryOtherEntry) {
  const std::vector<OddWrite> cases = {
      {"NUL bytes, in place", std::string("a=\0x\0\r\nb=22\r\n", 13), "b", "3",
       std::string("a=\0x\0\r\nb=3 \r\n", 13)},
      {"CR only, in place", "a=1\rb=22\rc=3", "b", "9", "a=1\rb=9 \rc=3"},
      {"LF only, in place", "a=1\nb=22\nc=3\n", "B", "9", "a=1\nb=9 \nc=3\n"},
      {"CR only, rebuilt", "a=1\rb=22\rc=3", "b", "longer", "a=1\r\nc=3\r\nb=longer\r\n"},
      {"LF only, appended after a line without end", "a=1\nc=3", "b", "2", "a=1\nc=3\r\nb=2\r\n"},
      {"UTF-8 key and value", "x=1\r\n",
       "Gr\xc3\xb6\xc3\x9f"
       "e",
       "\xe6\x97\xa5",
       "x=1\r\nGr\xc3\xb6\xc3\x9f"
       "e=\xe6\x97\xa5\r\n"},
      {"code page 1252, other case", "\xe9t\xe9=old\r\n", "\xc9T\xc9", "\x80\xff",
       "\xe9t\xe9=\x80\xff \r\n"},
  };
  for (const OddWrite& c : cases) {
    SCOPED_TRACE(c.what);
    ResetAllModules();
    WriteDatabank("cfg.txt", c.before);
    Set(c.key, c.value);
    EXPECT_EQ(ReadDatabank("cfg.txt"), c.after);
    EXPECT_EQ(Data::Query("cfg.txt", c.key), c.value);
  }
}

// A key holding "=" would read back as the key before it, with the rest in
// its value (so writing one key would change another); CR or LF would make
// extra lines. Each is refused as an argument before anything is written.
TEST_F(BadInputTest, KeysAndValuesThatWouldReadBackOtherwiseAreRefusedAndWriteNothing) {
  const std::string before = "a=1\r\nb=2\r\n";
  struct Refused {
    std::string key, value;
  };
  for (const Refused& c : std::vector<Refused>{{"k", "v\r\nb=planted"},
                                               {"k", "v\nb=planted"},
                                               {"k", "v\rb=planted"},
                                               {"b=planted\r\nk", "v"},
                                               {"a", "\r\n"},
                                               {"k\n", ""},
                                               {"a=b", "c"},
                                               {"b=", "planted"},
                                               {"=b", "x"},
                                               {"a=b", ""}}) {
    SCOPED_TRACE(c.key + "|" + c.value);
    WriteDatabank("cfg.txt", before);
    ExpectFailure([&] { Set(c.key, c.value); }, "Set", "cfg.txt");
    EXPECT_THROW(Set(c.key, c.value), platform::ArgumentRefused);
    EXPECT_EQ(ReadDatabank("cfg.txt"), before);
  }
  std::string value = "x\r\nb=planted";
  ExpectFailure([&] { Data::AppendSerial("cfg.txt", "Item", value); }, "AppendSerial", "cfg.txt");
  ExpectFailure([&] { Data::SimpleAddSerial("cfg.txt", "Item", value, 7); }, "SimpleAddSerial",
                "cfg.txt");
  std::string plain = "x";
  EXPECT_THROW(Data::AppendSerial("cfg.txt", "a=It", plain), platform::ArgumentRefused);
  EXPECT_THROW(Data::SimpleAddSerial("cfg.txt", "a=It", plain, 1), platform::ArgumentRefused);
  EXPECT_THROW(Data::RemoveEntry("cfg.txt", "a=1"), platform::ArgumentRefused);
  EXPECT_EQ(ReadDatabank("cfg.txt"), before);
  EXPECT_EQ(Data::Query("cfg.txt", "b"), "2");
  EXPECT_EQ(Data::Query("cfg.txt", "a=b"), "");  // no line can hold that key
}

TEST_F(BadInputTest, ASingleLineOf64MiB) {
  const size_t kBig = 64u << 20;
  std::string bytes = "big=";
  bytes.append(kBig, 'x');
  bytes += "\r\nnext=1\r\n";
  WriteDatabank("cfg.txt", bytes);
  EXPECT_EQ(Data::Query("cfg.txt", "next"), "1");
  EXPECT_EQ(Data::Query("cfg.txt", "big").size(), kBig);
  EXPECT_EQ(Data::LineCount("cfg.txt"), 2);
  EXPECT_EQ(Data::QueryByLineNumber("cfg.txt", 2), (text::TextPair{"next", "1"}));
  EXPECT_EQ(Data::FindEntry("cfg.txt", "xxx"), "big");
  Set("new", "v");                        // appended
  Set("next", "a value that is longer");  // rebuilt: the big line is copied whole
  EXPECT_EQ(ReadDatabank("cfg.txt").size(), bytes.size() - 8 + 7 + 29);
  EXPECT_EQ(Data::Query("cfg.txt", "big").size(), kBig);
  EXPECT_EQ(Data::Query("cfg.txt", "new"), "v");
}

TEST_F(BadInputTest, AKeyOf100000Characters) {
  LogsOn();
  const std::string key(100000, 'K');
  WriteDatabank("cfg.txt", "a=1\r\n");
  Set(key, "first");
  EXPECT_EQ(Data::Query("cfg.txt", std::string(100000, 'k')), "first");
  EXPECT_EQ(Set(key, "2"), "2    ");  // in place
  Set(key, "a longer value");         // rebuilt
  EXPECT_EQ(Data::FindEntry("cfg.txt", "longer"), key);
  EXPECT_EQ(Data::QueryByLineNumber("cfg.txt", 2).first, key);
  Data::RemoveEntry("cfg.txt", key);
  EXPECT_EQ(ReadDatabank("cfg.txt"), "a=1\r\n");
}

TEST_F(BadInputTest, ADatabankOfOneMillionLines) {
  const int kLines = 1000000;
  std::string bytes;
  bytes.reserve(kLines * 16);
  for (int i = 0; i < kLines; ++i)
    bytes += "k" + std::to_string(i) + "=v" + std::to_string(i) + "\r\n";
  WriteDatabank("big.txt", bytes);
  EXPECT_EQ(Data::Query("big.txt", "k999999"), "v999999");
  EXPECT_EQ(Data::LineCount("big.txt"), kLines);
  EXPECT_EQ(Data::QueryByLineNumber("big.txt", kLines), (text::TextPair{"k999999", "v999999"}));
  EXPECT_EQ(Set("k500000", "w", "big.txt"), "w      ");
  Data::RemoveEntry("big.txt", "k0");
  EXPECT_EQ(Data::LineCount("big.txt"), kLines - 1);
  EXPECT_EQ(Data::Query("big.txt", "k500000"), "w");
  EXPECT_EQ(Data::Query("big.txt", "k999999"), "v999999");
}

// A folder is no databank: every call that names one fails alike, the
// readers as the writers, and the folder is left as it was.
TEST_F(BadInputTest, AFolderWhereADatabankIsExpected) {
  fs::create_directories(Host("prog/cfg.txt"));
  std::string x = "x";
  const std::vector<std::pair<const char*, std::function<void()>>> calls = {
      {"Query", [] { Data::Query("cfg.txt", "a"); }},
      {"CountSeries", [] { Data::CountSeries("cfg.txt", "Item"); }},
      {"QueryByLineNumber", [] { Data::QueryByLineNumber("cfg.txt", 1); }},
      {"FindEntry", [] { Data::FindEntry("cfg.txt", "x"); }},
      {"FindSerial", [] { Data::FindSerial("cfg.txt", "Item", "x"); }},
      {"LineCount", [] { Data::LineCount("cfg.txt"); }},
      {"Set", [&] { Set("a", "1"); }},
      {"RemoveEntry", [] { Data::RemoveEntry("cfg.txt", "a"); }},
      {"SimpleAddSerial", [] { Data::SimpleAddSerial("cfg.txt", "Item", "x", 1); }},
      {"AppendSerial", [&] { Data::AppendSerial("cfg.txt", "Item", x); }},
      {"RemoveSerial", [] { Data::RemoveSerial("cfg.txt", "Item", "x"); }},
      {"RemoveAllSerials", [] { Data::RemoveAllSerials("cfg.txt", "Item"); }},
      {"CreateDatabank", [] { Data::CreateDatabank("cfg.txt"); }},
      {"DeleteDatabank", [] { Data::DeleteDatabank("cfg.txt"); }},
  };
  for (const auto& [operation, call] : calls) {
    SCOPED_TRACE(operation);
    ExpectFailure(call, operation, "cfg.txt");
  }
  EXPECT_TRUE(fs::is_directory(Host("prog/cfg.txt")));
  EXPECT_TRUE(fs::is_empty(Host("prog/cfg.txt")));
}

TEST_F(BadInputTest, ADatabankThatVanishesWhileSetRebuildsItLosesNoEntry) {
  // Another program deletes the databank when the rebuild has made its swap
  // file, its new file, written the new file, and is about to rename it.
  const std::pair<const char*, const char*> moments[] = {
      {"open", ".TMP."}, {"open", "cfg.txt."}, {"write", "cfg.txt."}, {"rename", "cfg.txt."}};
  for (const auto& [call, pathPart] : moments) {
    SCOPED_TRACE(std::string(call) + " " + pathPart);
    ResetAllModules();
    WriteDatabank("cfg.txt", "a=1\r\nColour=red\r\nb=2\r\n");
    test::FaultEnv host(platform::CurrentEnv());
    bool deleted = false;
    host.before = [&](const std::string& made, const std::string& path) {
      if (!deleted && made == call && path.find(pathPart) != std::string::npos) {
        deleted = true;
        fs::remove(Host("prog/cfg.txt"));
      }
    };
    platform::UseEnv(&host);
    Set("Colour", "a longer value");
    platform::UseEnv(nullptr);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(ReadDatabank("cfg.txt"), "a=1\r\nb=2\r\nColour=a longer value\r\n");
  }
}

TEST_F(BadInputTest, ReadersOfADatabankThatVanishedAfterItWasCached) {
  WriteDatabank("cfg.txt", "a=1\r\n");
  EXPECT_EQ(Data::Query("cfg.txt", "a"), "1");
  EXPECT_EQ(Data::LineCount("cfg.txt"), 1);
  EXPECT_EQ(Data::QueryByLineNumber("cfg.txt", 1), (text::TextPair{"a", "1"}));
  fs::remove(Host("prog/cfg.txt"));
  EXPECT_EQ(Data::Query("cfg.txt", "a"), "");
  EXPECT_EQ(Data::QueryByLineNumber("cfg.txt", 1), text::TextPair{});
  EXPECT_EQ(Data::CountSeries("cfg.txt", "a"), 1);
  ExpectFailure([] { Data::LineCount("cfg.txt"); }, "LineCount", "cfg.txt");
  EXPECT_EQ(Set("a", "2"), "2");
  EXPECT_EQ(ReadDatabank("cfg.txt"), "a=2\r\n");
}

// The other program's change of the databank: a whole new file renamed over
// it, or (inPlace) the value's bytes changed under a reader's feet.
void ChangeAsAnotherProgram(const fs::path& path, const std::string& bytes, bool inPlace) {
  fs::path staged = path;
  staged += ".other";
  std::ofstream(staged, std::ios::binary) << bytes;
  if (inPlace) {
    test::OverwriteInPlace(path, bytes);
    fs::remove(staged);
  } else {
    test::RenameOver(staged, path);
  }
}

// Another program rewrites the databank (whole new files under the name, as
// its rebuilds do, and values changed in place) while this one reads it.
// Every answer is a value the file held, and once the other program has
// stopped, every reader gives the final content, not one cached meanwhile.
TEST_F(BadInputTest, ADatabankChangedByAnotherProgramWhileItIsRead) {
  const std::string filler(200000, 'f');
  auto content = [&](int round) {
    std::string value = round % 2 ? "odd" : "even";
    return "x=" + filler + "\r\nv=" + value + "\r\n" + std::string(round % 7, '#') + "\r\n";
  };
  // Wine refuses a rename over a file a reader holds open: there the other
  // program changes it in place only, and Windows alone proves the renames.
  bool renames = true;
#ifdef _WIN32
  renames = !UnderWine();
#endif
  WriteDatabank("cfg.txt", content(0));
  std::atomic<bool> stop{false};
  const int kRounds = 400;
  std::thread other([&] {
    for (int round = 1; round <= kRounds; ++round)
      ChangeAsAnotherProgram(Host("prog/cfg.txt"), content(round), round % 3 == 0 || !renames);
    stop = true;
  });
  int reads = 0;
  while (!stop) {
    std::string value = Data::Query("cfg.txt", "v");
    EXPECT_TRUE(value == "odd" || value == "even" || value.empty()) << value;
    ++reads;
  }
  other.join();
  const std::string last = kRounds % 2 ? "odd" : "even";
  EXPECT_EQ(Data::Query("cfg.txt", "v"), last);
  EXPECT_EQ(Data::QueryByLineNumber("cfg.txt", 2), (text::TextPair{"v", last}));
  EXPECT_EQ(Data::LineCount("cfg.txt"), 3);
  EXPECT_GT(reads, 0);
}

TEST_F(BadInputTest, ADriveRootThatCannotBeMadeOrWritten) {
  WriteHostFile("not-a-folder", "a file where the drive root should be");
  setenv("TALV_ROOT", test::HostText(Host("not-a-folder/drives")).c_str(), 1);
  ResetAllModules();
  // Databank access is set up once; its store to C:\FileLoc fails clearly.
  ExpectFailure([] { Data::Query("D:\\cfg.txt", "a"); }, "Query", "C:\\");
  EXPECT_EQ(Data::Query("D:\\cfg.txt", "a"), "");
  ExpectFailure([&] { Set("a", "1", "D:\\cfg.txt"); }, "Set", "D:\\");
  // The program's own folder still works.
  EXPECT_EQ(Set("a", "1"), "1");
  EXPECT_EQ(Data::Query("cfg.txt", "a"), "1");
}

TEST_F(BadInputTest, ADriveRootThatDoesNotExistYetIsMadeOnFirstWrite) {
  setenv("TALV_ROOT", test::HostText(Host("nowhere/yet/drives")).c_str(), 1);
  ResetAllModules();
  EXPECT_EQ(Data::Query("D:\\cfg.txt", "a"), "");
  EXPECT_EQ(Set("a", "1", "D:\\cfg.txt"), "1");
  EXPECT_EQ(ReadHostFile("nowhere/yet/drives/d/cfg.txt"), "a=1\r\n");
  EXPECT_EQ(Data::Query("D:\\cfg.txt", "a"), "1");
}
}  // namespace
