// Every operation on every kind of file that is not a plain file of the
// user's: a FIFO, a device, a socket, a folder, links (absolute, relative,
// dangling), a read-only file and another user's private file. Each answer
// is checked against what the same operation gives on a plain file (or on
// no file), and every operation ends at once: nothing waits in an open, reads
// without bound, or replaces or deletes what is not a regular file.
//
// Each case runs in a process of its own, as an ordinary user: the test
// drops root's powers when it has them, so permissions count as they do for
// the family's users.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>

#include "app/declarations.h"
#include "app/headless_view.h"
#include "app/wizard.h"
#include "databank/lifestate.h"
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
#include "status/registration.h"
#include "status/state.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/scratch.h"

namespace {

namespace fs = std::filesystem;

const std::string kContent =
    "--- Entry by BXQ Default on 03-01-2024 10:00:00\r\nItem1=red\r\nColour=Red\r\n"
    "Item2=green\r\n";

enum class Kind {
  kPlain,
  kMissing,
  kFifo,
  kCharDevice,
  kSocket,
  kFolder,
  kAbsoluteLink,
  kRelativeLink,
  kDanglingLink,
  kReadOnly,
  kOthersPrivate,
};

struct KindCase {
  const char* name;
  Kind kind;
  bool needsRoot;
};

struct Operation {
  const char* name;
  // Runs on the Windows path of the file and returns what it gave.
  std::function<std::string(const std::string& path)> run;
};

std::string Set(const std::string& path, const std::string& key, std::string value) {
  Data::Set(path, key, value);
  return value;
}

const Operation kOperations[] = {
    {"Query", [](const std::string& p) { return Data::Query(p, "Colour"); }},
    {"FindEntry", [](const std::string& p) { return Data::FindEntry(p, "gre"); }},
    {"CountSeries",
     [](const std::string& p) { return std::to_string(Data::CountSeries(p, "Item")); }},
    {"LineCount", [](const std::string& p) { return std::to_string(Data::LineCount(p)); }},
    {"QueryByLineNumber",
     [](const std::string& p) { return Data::QueryByLineNumber(p, 3).second; }},
    {"Set, append", [](const std::string& p) { return Set(p, "Shape", "round"); }},
    {"Set, in place", [](const std::string& p) { return Set(p, "Colour", "Tan"); }},
    {"Set, rebuild", [](const std::string& p) { return Set(p, "Colour", "Turquoise"); }},
    {"RemoveEntry",
     [](const std::string& p) {
       Data::RemoveEntry(p, "Colour");
       return std::string();
     }},
    {"AppendSerial",
     [](const std::string& p) {
       std::string value = "white";
       Data::AppendSerial(p, "Item", value);
       return value;
     }},
    {"SimpleAddSerial",
     [](const std::string& p) {
       Data::SimpleAddSerial(p, "Item", "black", 1);
       return std::string();
     }},
    {"RemoveSerial",
     [](const std::string& p) {
       Data::RemoveSerial(p, "Item", "red");
       return std::string();
     }},
    {"RemoveAllSerials",
     [](const std::string& p) {
       Data::RemoveAllSerials(p, "Item");
       return std::string();
     }},
    {"CreateDatabank",
     [](const std::string& p) {
       Data::CreateDatabank(p);
       return std::string();
     }},
    {"DeleteDatabank",
     [](const std::string& p) {
       Data::DeleteDatabank(p);
       return std::string();
     }},
    {"WriteEntry",
     [](const std::string& p) {
       std::string name = p;
       File::WriteEntry(name, "a message");
       return name;
     }},
    {"ReadEntry",
     [](const std::string& p) {
       std::string name = p;
       return File::ReadEntry(name);
     }},
    {"DeleteTopEntry",
     [](const std::string& p) {
       std::string name = p;
       File::DeleteTopEntry(name);
       return name;
     }},
    {"RegisterApplication",
     [](const std::string& p) {
       STATUS::state().StatusPath = p;
       STATUS::RegisterApplication("Pickstep");
       return std::string();
     }},
    {"wizard",
     [](const std::string& p) {
       platform::SetCommandLine(p);
       HeadlessView view;
       Wizard::Load(view);
       for (int page = 0; page < 5 && !view.closed; ++page) Wizard::NextClicked(view);
       return std::string("ended");
     }},
};

using test::Outcome;

// The text with its dates and times of day made alike, as two runs write
// them at different moments.
std::string Unstamped(const std::string& text) {
  static const std::regex stamp(R"(\d\d[-:]\d\d[-:]\d\d(\d\d)?(\.\d+)?)");
  return std::regex_replace(text, stamp, "#");
}

class OddFilesTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    root_ = geteuid() == 0;
    // The ordinary user must reach the scratch world and own the folders it
    // writes in: in a folder that others may write, links would not be
    // followed and others' files not written.
    fs::permissions(Host(""),
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    WriteHostFile("drives/c/FileLoc",
                  "Temporary path=" + TempDir() + "\r\nSTATUS=" + TempDir() + "\\STATUS\r\n");
    for (const char* name : {"prog", "tmp", "work", "drives", "drives/c", "drives/c/FileLoc"})
      GiveToUser(name);
  }

  void GiveToUser(const std::string& relative) const {
    if (root_) ::chown(Host(relative).c_str(), test::kOrdinaryUser, test::kOrdinaryUser);
  }

  std::string OddPath() const { return ProgramDir() + "\\odd.txt"; }

  void MakeFile(const std::string& relative, const std::string& bytes) const {
    WriteHostFile(relative, bytes);
    fs::permissions(Host(relative), fs::perms::owner_read | fs::perms::owner_write |
                                        fs::perms::group_read | fs::perms::group_write |
                                        fs::perms::others_read | fs::perms::others_write);
    if (root_) ::chown(Host(relative).c_str(), test::kOrdinaryUser, test::kOrdinaryUser);
  }

  // Puts a file of the kind at prog/odd.txt; links lead to prog/target.txt.
  void Make(Kind kind) {
    const std::string odd = Host("prog/odd.txt").string();
    switch (kind) {
      case Kind::kPlain:
        MakeFile("prog/odd.txt", kContent);
        break;
      case Kind::kMissing:
        break;
      case Kind::kFifo:
        ASSERT_EQ(::mkfifo(odd.c_str(), 0666), 0);
        break;
      case Kind::kCharDevice:
        // The zero device: a read of it never ends.
        ASSERT_EQ(::mknod(odd.c_str(), S_IFCHR | 0666, makedev(1, 5)), 0);
        break;
      case Kind::kSocket: {
        socket_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ASSERT_LT(odd.size(), sizeof address.sun_path);
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", odd.c_str());
        ASSERT_EQ(::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::chmod(odd.c_str(), 0777);
        break;
      }
      case Kind::kFolder:
        fs::create_directory(odd);
        fs::permissions(odd, fs::perms::all);
        break;
      case Kind::kAbsoluteLink:
        MakeFile("prog/target.txt", kContent);
        fs::create_symlink(Host("prog/target.txt"), odd);
        break;
      case Kind::kRelativeLink:
        MakeFile("prog/target.txt", kContent);
        fs::create_symlink("target.txt", odd);
        break;
      case Kind::kDanglingLink:
        fs::create_symlink("target.txt", odd);
        break;
      case Kind::kReadOnly:
        MakeFile("prog/odd.txt", kContent);
        fs::permissions(Host("prog/odd.txt"),
                        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        break;
      case Kind::kOthersPrivate:
        WriteHostFile("prog/odd.txt", kContent);
        fs::permissions(Host("prog/odd.txt"), fs::perms::owner_read | fs::perms::owner_write);
        ASSERT_EQ(::chown(odd.c_str(), test::kOtherUser, test::kOtherUser), 0);
        break;
    }
  }

  void Clear() {
    if (socket_ >= 0) ::close(socket_);
    socket_ = -1;
    for (const char* folder : {"prog", "tmp"}) {
      fs::remove_all(Host(folder));
      fs::create_directories(Host(folder));
      GiveToUser(folder);
    }
  }

  // Runs op in a process of its own, as an ordinary user.
  Outcome Run(const Operation& op) {
    Outcome outcome = test::RunAsOrdinaryUser([&] { return op.run(OddPath()); });
    EXPECT_FALSE(outcome.hung) << op.name << " did not end";
    EXPECT_FALSE(outcome.crashed) << op.name << " crashed";
    outcome.text = Unstamped(outcome.text);
    return outcome;
  }

  // What the files of prog hold: name, kind and bytes.
  std::map<std::string, std::string> Prog() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(Host("prog"))) {
      std::string name = entry.path().filename().string();
      if (name.ends_with(".log")) continue;
      if (entry.is_symlink()) {
        files[name] = "link to " + fs::read_symlink(entry.path()).string();
      } else if (entry.is_regular_file()) {
        files[name] = Unstamped(ReadHostFile("prog/" + name));
      } else {
        files[name] = entry.is_directory() ? "folder" : "special";
      }
    }
    return files;
  }

  bool root_ = false;
  int socket_ = -1;
};

TEST_F(OddFilesTest, EveryOperationOnEveryKindOfFile) {
  const KindCase kinds[] = {
      {"FIFO", Kind::kFifo, false},
      {"character device", Kind::kCharDevice, true},
      {"socket", Kind::kSocket, false},
      {"folder", Kind::kFolder, false},
      {"absolute link", Kind::kAbsoluteLink, false},
      {"relative link", Kind::kRelativeLink, false},
      {"dangling link", Kind::kDanglingLink, false},
      {"read-only file", Kind::kReadOnly, false},
      {"another user's private file", Kind::kOthersPrivate, true},
  };
  double slowest = 0;
  for (const Operation& op : kOperations) {
    SCOPED_TRACE(op.name);
    // What the operation gives on a plain file, and on none.
    Clear();
    Make(Kind::kPlain);
    const Outcome plain = Run(op);
    const auto plainAfter = Prog();
    Clear();
    const Outcome missing = Run(op);
    const auto missingAfter = Prog();

    for (const KindCase& k : kinds) {
      SCOPED_TRACE(k.name);
      if (k.needsRoot && !root_) continue;
      Clear();
      Make(k.kind);
      const auto before = Prog();
      const Outcome got = Run(op);
      slowest = std::max(slowest, got.seconds);
      const auto after = Prog();
      const bool wizard = std::string(op.name) == "wizard";
      switch (k.kind) {
        case Kind::kFifo:
        case Kind::kCharDevice:
        case Kind::kSocket:
          if (!wizard) {
            EXPECT_TRUE(got.failed) << got.text;
            EXPECT_NE(got.text.find(", not a regular file"), std::string::npos) << got.text;
          }
          EXPECT_EQ(after, before) << "the special file was touched";
          break;
        case Kind::kFolder:
          if (got.failed) {
            EXPECT_NE(got.text.find("Is a directory"), std::string::npos) << got.text;
          }
          EXPECT_EQ(after, before) << "the folder was touched";
          break;
        case Kind::kAbsoluteLink:
        case Kind::kRelativeLink: {
          // As on the plain file, through the link, which stays.
          EXPECT_EQ(got.failed, plain.failed) << got.text;
          if (!got.failed) {
            EXPECT_EQ(got.text, plain.text);
          }
          auto expected = plainAfter;
          if (expected.count("odd.txt")) {
            expected["target.txt"] = expected["odd.txt"];
            expected["odd.txt"] = before.at("odd.txt");
          } else {
            // A deleted databank: the link goes, the file it led to stays.
            expected["target.txt"] = Unstamped(kContent);
          }
          EXPECT_EQ(after, expected);
          break;
        }
        case Kind::kDanglingLink: {
          // As on no file; what is made is made where the link leads.
          EXPECT_EQ(got.failed, missing.failed) << got.text;
          auto expected = missingAfter;
          if (expected.count("odd.txt")) expected["target.txt"] = expected["odd.txt"];
          expected["odd.txt"] = "link to target.txt";
          EXPECT_EQ(after, expected);
          break;
        }
        case Kind::kReadOnly:
          // Read as the plain file; written by no method.
          if (plainAfter == before) {
            EXPECT_EQ(got.failed, plain.failed) << got.text;
            if (!got.failed) {
              EXPECT_EQ(got.text, plain.text);
            }
          } else {
            EXPECT_TRUE(got.failed) << got.text;
            EXPECT_NE(got.text.find("Permission denied"), std::string::npos) << got.text;
          }
          EXPECT_EQ(after, before);
          break;
        case Kind::kOthersPrivate:
          if (!wizard) {
            EXPECT_TRUE(got.failed) << got.text;
            EXPECT_NE(got.text.find("Permission denied"), std::string::npos) << got.text;
          }
          EXPECT_EQ(after, before);
          break;
        default:
          break;
      }
    }
  }
  Clear();
  RecordProperty("slowest_case_seconds", std::to_string(slowest));
  std::printf("slowest case: %.3f s\n", slowest);
}

}  // namespace
