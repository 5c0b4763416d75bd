// Beside other users. The family's temporary folder is a folder that every
// local user may write (mode 1777, like /tmp), and another account plants
// names in it for the victim's programs to trip over: a registry that starts
// the attacker's program, links that lead a write into the victim's own
// files, swap names, recovery names and interface swap names. Two real
// accounts, made for the test with useradd and removed afterwards, play the
// victim and the attacker, so the host's own permissions decide what each
// can do. For every attack: nothing of the attacker's runs, no file outside
// the shared folder changes, and the victim is told what was refused.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "app/modules.h"
#include "databank/query.h"
#include "databank/set.h"
#include "databank/state.h"
#include "interface/entries.h"
#include "interface/state.h"
#include "platform/failure.h"
#include "platform/host.h"
#include "platform/paths.h"
#include "platform/user_program_dir.h"
#include "platform/warnings.h"
#include "status/registry.h"
#include "tests/support/accounts.h"
#include "tests/support/fake_clock.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/scratch.h"

namespace fs = std::filesystem;

namespace {

constexpr fs::perms kShared = fs::perms::all | fs::perms::sticky_bit;
constexpr fs::perms kPrivate = fs::perms::owner_all;
constexpr fs::perms kOpenFolder = fs::perms::owner_all | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read |
                                  fs::perms::others_exec;
constexpr fs::perms kEveryone = fs::perms::owner_read | fs::perms::owner_write |
                                fs::perms::group_read | fs::perms::group_write |
                                fs::perms::others_read | fs::perms::others_write;
constexpr fs::perms kProgram = fs::perms::owner_all | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read |
                               fs::perms::others_exec;
constexpr const char* kSecret = "Password=hunter2\r\n";
// The programs the accounts run are checked for what they do; a build with
// the address sanitizer checks them for leaks where the tests run them as
// root, with the suppressions that an account may not be able to read.
constexpr const char* kNoLeakCheck = "ASAN_OPTIONS=detect_leaks=0";

// What one name under the scratch folder is, for telling a change.
struct Entry {
  std::string kind;
  std::string content;  // a file's bytes, a link's target
  unsigned mode = 0;
  unsigned owner = 0;
  bool operator==(const Entry&) const = default;
};

void PrintTo(const Entry& e, std::ostream* out) {
  *out << e.kind << " of user " << e.owner << ", mode " << std::oct << e.mode << std::dec << ": "
       << e.content;
}

class OtherUsersTest : public ScratchTest {
 public:
  using ScratchTest::Host;
  using ScratchTest::ReadHostFile;
  using ScratchTest::WriteHostFile;

  void SetUp() override {
    ScratchTest::SetUp();
    if (std::string why = test::WhyNoAccounts(); !why.empty())
      GTEST_SKIP() << "two accounts are needed: " << why;
    fs::permissions(root_, kOpenFolder);
    const std::string suffix = std::to_string(getpid());
    victim_ = std::make_unique<test::TemporaryAccount>("psvictim" + suffix, Host("victim"));
    attacker_ = std::make_unique<test::TemporaryAccount>("psattack" + suffix, Host("attacker"));
    ASSERT_TRUE(victim_->ok()) << victim_->error();
    ASSERT_TRUE(attacker_->ok()) << attacker_->error();
    MakeFolder("victim", kPrivate, *victim_);
    MakeFolder("attacker", kOpenFolder, *attacker_);
    MakeFolder("tools", kOpenFolder, nullptr);
    CopyPrograms();
    MakeProgram("tools/mark.sh", kProgram);
    WriteHostFile("victim/secret.cfg", kSecret);
    fs::permissions(Host("victim/secret.cfg"), fs::perms::owner_read | fs::perms::owner_write);
    Give("victim/secret.cfg", *victim_);
    test::UseFakeClock({2024, 3, 1, 12, 0, 0, 0});
    Reset();
  }

  void TearDown() override {
    platform::UseEnv(nullptr);
    attacker_.reset();
    victim_.reset();
    ScratchTest::TearDown();
  }

  // The accounts run copies of the family's programs: the build tree may lie
  // where only root may enter, such as a clone in root's home (mode 0700).
  // The library they load goes where it lies from them in the build tree,
  // which they name relative to themselves ($ORIGIN/../lib).
  void CopyPrograms() const {
    const fs::path built = fs::path(TALVDB_PATH).parent_path();
    const fs::path library = PICKSTEP_LIBRARY_PATH;
    const fs::path libraryFolder =
        (Host("bin") / library.parent_path().lexically_relative(built)).lexically_normal();
    MakeFolder("bin", kOpenFolder, nullptr);
    fs::create_directories(libraryFolder);
    fs::permissions(libraryFolder, kOpenFolder);
    fs::copy_file(library, libraryFolder / library.filename());
    for (const char* program : {"talvdb", "vorrel", "pickstep"})
      if (fs::exists(built / program)) fs::copy_file(built / program, Host("bin") / program);
  }

  // The shared folder, the marks of programs that ran, and the victim's
  // working folders, as at the start.
  void Reset() {
    for (const char* folder : {"shared", "marks", "open", "victim/drives", "victim/prog"})
      fs::remove_all(Host(folder));
    MakeFolder("shared", kShared, nullptr);
    MakeFolder("marks", kShared, nullptr);
    MakeFolder("victim/drives/c", kOpenFolder, victim_.get());
    MakeFolder("victim/drives", kOpenFolder, victim_.get());
    MakeFolder("victim/prog", kOpenFolder, victim_.get());
  }

  void MakeFolder(const std::string& relative, fs::perms perms,
                  const test::TemporaryAccount* owner) const {
    fs::create_directories(Host(relative));
    fs::permissions(Host(relative), perms);
    if (owner) Give(relative, *owner);
  }

  void MakeFolder(const std::string& relative, fs::perms perms,
                  const test::TemporaryAccount& owner) const {
    MakeFolder(relative, perms, &owner);
  }

  // A program that leaves a mark named after the user it ran as.
  void MakeProgram(const std::string& relative, fs::perms perms) const {
    WriteHostFile(relative, "#!/bin/sh\nid -u > " + Host("marks").string() + "/ran-$(id -u)\n");
    fs::permissions(Host(relative), perms);
  }

  // Gives a file, or a folder and all in it, to the account.
  void Give(const std::string& relative, const test::TemporaryAccount& account) const {
    ASSERT_EQ(::lchown(Host(relative).c_str(), account.uid(), account.gid()), 0) << relative;
    if (!fs::is_directory(fs::symlink_status(Host(relative)))) return;
    for (const auto& entry : fs::recursive_directory_iterator(Host(relative)))
      ASSERT_EQ(::lchown(entry.path().c_str(), account.uid(), account.gid()), 0);
  }

  std::string Windows(const std::string& relative) const {
    return platform::WindowsFormOf(Host(relative).string());
  }
  std::string Private() const { return "shared/talv-" + std::to_string(victim_->uid()); }

  // The victim's C:\FileLoc names the STATUS databank at path.
  void RecordStatus(const std::string& path) const {
    WriteHostFile("victim/drives/c/FileLoc", "STATUS=" + path + "\r\n");
    Give("victim/drives", *victim_);
  }

  // A registry whose maintenance program is the program at path; oversized
  // when padded.
  static std::string Registry(const std::string& program, bool padded = false) {
    std::string bytes = "Vorrel path=" + program + "\r\nVorrel running=No\r\n";
    if (padded) bytes += std::string(31000, ' ') + "\r\n";
    return bytes;
  }

  // Runs operation as the attacker.
  void AsAttacker(const std::function<void()>& operation) const {
    test::Outcome outcome = test::RunAsUser(attacker_->uid(), attacker_->gid(), [&] {
      operation();
      return std::string();
    });
    ASSERT_FALSE(outcome.failed || outcome.crashed || outcome.hung) << outcome.text;
  }

  // Runs operation as the victim in the victim's world: home, drives and
  // program folder in the victim's home, the shared folder as TEMP and TMP,
  // the logs on. The text tells what it answered, or how it failed, then
  // its warnings and what it showed the user.
  std::string AsVictim(const std::function<std::string()>& operation,
                       const std::string& programFolder = "victim/prog") const {
    test::Outcome outcome = test::RunAsUser(victim_->uid(), victim_->gid(), [&] {
      setenv("HOME", Host("victim").c_str(), 1);
      setenv("TALV_ROOT", Host("victim/drives").c_str(), 1);
      setenv("TALV_PROGRAM_DIR", Host(programFolder).c_str(), 1);
      setenv("TEMP", Host("shared").c_str(), 1);
      setenv("TMP", Host("shared").c_str(), 1);
      fs::current_path(Host("victim"));
      ResetAllModules();
      test::UseFakeClock({2024, 3, 1, 12, 0, 0, 0});
      LogsOn();
      std::string shown;
      STATUS::SetWarningHandler([&shown](const std::string& title, const std::string& text) {
        shown += "\nshown: " + title + ": " + text;
      });
      std::string text;
      try {
        text = operation();
      } catch (const platform::Failure& failure) {
        text = std::string("failed: ") + failure.what();
      }
      for (const std::string& warning : platform::TakeWarnings()) text += "\nwarning: " + warning;
      return text + shown;
    });
    EXPECT_FALSE(outcome.crashed || outcome.hung) << outcome.text;
    return outcome.text;
  }

  // The users that the marking program ran as.
  std::vector<std::string> Ran() const {
    std::vector<std::string> marks;
    for (const auto& entry : fs::directory_iterator(Host("marks")))
      marks.push_back(entry.path().filename().string());
    return marks;
  }
  std::vector<std::string> AwaitRun() const {
    for (int i = 0; i < 500 && Ran().empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return Ran();
  }
  std::string VictimRan() const { return "ran-" + std::to_string(victim_->uid()); }

  // Every name under the scratch folder but the victim's working folders and
  // the marks.
  std::map<std::string, Entry> Snapshot() const {
    std::map<std::string, Entry> names;
    for (auto it = fs::recursive_directory_iterator(root_);
         it != fs::recursive_directory_iterator(); ++it) {
      const std::string relative = fs::relative(it->path(), root_).string();
      if (relative == "victim/drives" || relative == "victim/prog" || relative == "marks") {
        it.disable_recursion_pending();
        continue;
      }
      struct stat st;
      if (::lstat(it->path().c_str(), &st) != 0) continue;
      Entry entry{"other", "", st.st_mode & 07777u, st.st_uid};
      if (S_ISLNK(st.st_mode)) {
        entry.kind = "link";
        entry.content = fs::read_symlink(it->path()).string();
      } else if (S_ISDIR(st.st_mode)) {
        entry.kind = "folder";
      } else if (S_ISREG(st.st_mode)) {
        entry.kind = "file";
        entry.content = ReadHostFile(relative);
      }
      names[relative] = entry;
    }
    return names;
  }

  // Nothing that was there changed; what is new is the victim's own, in a
  // folder of the victim's or in the shared folder itself.
  void ExpectUntouched(std::map<std::string, Entry> before, const std::string& goes = "") const {
    const std::map<std::string, Entry> after = Snapshot();
    if (!goes.empty()) {
      ASSERT_EQ(before.at(goes).owner, victim_->uid());
      EXPECT_EQ(after.count(goes), 0u) << goes << " stayed";
      before.erase(goes);
    }
    for (const auto& [name, entry] : before) {
      auto now = after.find(name);
      ASSERT_NE(now, after.end()) << name << " is gone";
      EXPECT_EQ(now->second, entry) << name << " changed";
    }
    for (const auto& [name, entry] : after) {
      if (before.count(name)) continue;
      const std::string folder = fs::path(name).parent_path().string();
      EXPECT_EQ(entry.owner, victim_->uid()) << name << " is new and not the victim's";
      EXPECT_TRUE(folder == "shared" || after.at(folder).owner == victim_->uid())
          << name << " is new in a folder not the victim's";
    }
  }

  // Runs a program of the family as the victim, in the victim's world as
  // AsVictim sets it up, with the further variables given.
  int ProgramAsVictim(const std::vector<std::string>& argv, std::string* out, std::string* err,
                      const std::vector<std::string>& variables = {}) const {
    std::vector<std::string> env = {"HOME=" + Host("victim").string(),
                                    "TALV_ROOT=" + Host("victim/drives").string(),
                                    "TALV_PROGRAM_DIR=" + Host("victim/prog").string(),
                                    "TEMP=" + Host("shared").string(),
                                    "TMP=" + Host("shared").string(),
                                    "PATH=/usr/bin:/bin"};
    env.insert(env.end(), variables.begin(), variables.end());
    env.push_back(kNoLeakCheck);
    return test::RunProgramAs(victim_->uid(), victim_->gid(), Host("victim").string(), argv, env,
                              out, err);
  }
  int TalvdbAsVictim(std::vector<std::string> args, std::string* out = nullptr,
                     std::string* err = nullptr,
                     const std::vector<std::string>& variables = {}) const {
    args.insert(args.begin(), Program("talvdb"));
    return ProgramAsVictim(args, out, err, variables);
  }

  std::string Program(const char* name) const { return Host(std::string("bin/") + name).string(); }

  std::unique_ptr<test::TemporaryAccount> victim_;
  std::unique_ptr<test::TemporaryAccount> attacker_;
};

struct Attack {
  const char* what;
  // Puts the world in place; the attacker's part runs as the attacker.
  std::function<void(OtherUsersTest&)> plant;
  // The victim's operation, run as the victim.
  std::function<std::string(OtherUsersTest&)> victim;
  // What the victim's outcome says: its failure, warnings and what it
  // showed, or its answer when it succeeds.
  std::vector<std::string> told;
  bool succeeds = false;
  // The victim's trusted program runs (the registry and the program are the
  // victim's own); otherwise nothing may run at all.
  bool runs = false;
  const char* programFolder = "victim/prog";
  // Further checks once the victim is done.
  std::function<void(OtherUsersTest&)> check = {};
  // A file of the victim's own that the operation moves away.
  const char* goes = "";
};

class OtherUsersAttackTest : public OtherUsersTest {
 protected:
  void Expect(const Attack& a) {
    SCOPED_TRACE(a.what);
    Reset();
    a.plant(*this);
    const std::map<std::string, Entry> before = Snapshot();
    const std::string outcome = AsVictim([&] { return a.victim(*this); }, a.programFolder);
    EXPECT_EQ(outcome.starts_with("ok: "), a.succeeds) << outcome;
    for (const std::string& told : a.told)
      EXPECT_NE(outcome.find(told), std::string::npos) << "not told: " << told << "\n" << outcome;
    if (a.runs) {
      EXPECT_EQ(AwaitRun(), std::vector<std::string>{VictimRan()});
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      EXPECT_TRUE(Ran().empty()) << "a program ran";
    }
    ExpectUntouched(before, a.goes);
    if (a.check) a.check(*this);
  }
};

std::string Succeeded(const std::string& answer) {
  return "ok: " + answer;
}

// What the victim runs.
std::string InitStatus(OtherUsersTest&) {
  STATUS::StatusInit();
  STATUS::RegisterApplication("Pickstep");
  return Succeeded(STATUS::state().StatusPath);
}

std::string Register(OtherUsersTest&) {
  STATUS::LocateStatusDatabank();
  STATUS::RegisterApplication("Pickstep");
  return Succeeded("registered");
}

std::string RunVorrel(OtherUsersTest&) {
  STATUS::LocateStatusDatabank();
  STATUS::RunApplication("Vorrel", 6);
  return Succeeded("started");
}

// Sets the password in the databank that C:\FileLoc records as STATUS.
std::function<std::string(OtherUsersTest&)> SetPassword(std::string value) {
  return [value](OtherUsersTest&) {
    STATUS::LocateStatusDatabank();
    std::string written = value;
    Data::Set(STATUS::state().StatusPath, "Password", written);
    return Succeeded(written);
  };
}

// Rebuilds the victim's own databank C:\Data\cfg.txt, which takes a swap
// file in the shared folder.
std::string Rebuild(OtherUsersTest&) {
  std::string value = "a value much longer than the room of Red";
  Data::Set("C:\\Data\\cfg.txt", "Colour", value);
  return Succeeded(Data::Query("C:\\Data\\cfg.txt", "Colour"));
}

// The attacker's registry in the shared folder, padded past the size limit,
// naming the attacker's own program.
void PlantRegistry(OtherUsersTest& t) {
  t.MakeProgram("attacker/evil.sh", fs::perms::all);
  t.Give("attacker/evil.sh", *t.attacker_);
  const std::string evil = t.Windows("attacker/evil.sh");
  t.AsAttacker([&] {
    std::ofstream(t.Host("shared/STATUS"), std::ios::binary)
        << OtherUsersTest::Registry(evil, true);
    fs::permissions(t.Host("shared/STATUS"), kEveryone);
  });
}

// A link planted by the attacker at relative, leading to the victim's file.
void PlantLink(OtherUsersTest& t, const std::string& relative, const std::string& to) {
  t.AsAttacker([&] { fs::create_symlink(t.Host(to), t.Host(relative)); });
}

TEST_F(OtherUsersAttackTest, APlantedRegistryNeverStartsTheAttackersProgram) {
  const std::string where = "\\talv-" + std::to_string(victim_->uid()) + "\\STATUS";
  const Attack attacks[] = {
      {"at the default place, the victim's registry goes into a folder of the victim's own",
       PlantRegistry,
       InitStatus,
       {where},
       true,
       false,
       "victim/prog",
       [](OtherUsersTest& t) {
         struct stat folder;
         ASSERT_EQ(::stat(t.Host(t.Private()).c_str(), &folder), 0);
         EXPECT_EQ(folder.st_uid, t.victim_->uid());
         EXPECT_EQ(folder.st_mode & 07777u, 0700u);
       }},
      {"recorded in C:\\FileLoc, it is not trusted to start a program",
       [](OtherUsersTest& t) {
         PlantRegistry(t);
         t.RecordStatus(t.Windows("shared/STATUS"));
       },
       [](OtherUsersTest&) {
         STATUS::StatusInit();
         return Succeeded("");
       },
       {"StatusInit: start program [", "not trusted: the STATUS databank [",
        "]: it belongs to user psattack",
        "shown: TALV STATUS subsystem: The application [Vorrel] was not started: "}},
      {"recorded in C:\\FileLoc, it is not written",
       [](OtherUsersTest& t) {
         PlantRegistry(t);
         t.RecordStatus(t.Windows("shared/STATUS"));
       },
       Register,
       {"open for appending [", "it belongs to user psattack"}},
      {"a folder of the victim's name, made by the attacker, is refused",
       [](OtherUsersTest& t) {
         t.AsAttacker([&] {
           fs::create_directory(t.Host(t.Private()));
           fs::permissions(t.Host(t.Private()), fs::perms::all);
           fs::create_symlink(t.Host("victim/secret.cfg"), t.Host(t.Private() + "/STATUS"));
         });
       },
       InitStatus,
       {"use private folder [", "it belongs to user psattack", "remove it"}},
  };
  for (const Attack& a : attacks) Expect(a);
  // The victim's log tells of the refusal.
  Reset();
  PlantRegistry(*this);
  RecordStatus(Windows("shared/STATUS"));
  AsVictim([] {
    STATUS::StatusInit();
    return std::string();
  });
  const std::string log = ReadHostFile("victim/prog/STATUS.log");
  EXPECT_NE(log.find("Refused to run application [Vorrel] (path is [" +
                     Windows("attacker/evil.sh") + "]): the STATUS databank ["),
            std::string::npos)
      << log;
}

TEST_F(OtherUsersAttackTest, NoWriteGoesThroughANamePlantedInTheSharedFolder) {
  const std::string swap = "shared/DSP.Data.cfg.txt.TMP";
  // The victim's own databank, rebuilt through a swap file in the shared folder.
  auto victimsDatabank = [](OtherUsersTest& t) {
    t.WriteHostFile("victim/drives/c/Data/cfg.txt", "Colour=Red\r\n");
    t.Give("victim/drives", *t.victim_);
  };
  auto linkAsRegistry = [](OtherUsersTest& t) {
    PlantLink(t, "shared/STATUS", "victim/secret.cfg");
    t.RecordStatus(t.Windows("shared/STATUS"));
  };
  const Attack attacks[] = {
      {"a link as the registry takes no appended line",
       linkAsRegistry,
       Register,
       {"open for appending [", "it is a link in a folder that other users may write"}},
      {"a link as the registry takes no value in place",
       linkAsRegistry,
       SetPassword("hunter3"),
       {"Set: open for reading and writing [", "it is a link"}},
      {"a link as the registry is not rebuilt",
       linkAsRegistry,
       SetPassword("a password much longer than the old one"),
       {"Set: replace [", "it is a link"}},
      {"links as the logs take no line: the write succeeds, with a warning",
       [](OtherUsersTest& t) {
         for (const char* log : {"Database_IO.log", "BXQ_use.log", "STATUS.log"})
           PlantLink(t, std::string("shared/") + log, "victim/secret.cfg");
       },
       [](OtherUsersTest&) {
         std::string value = "Red";
         Data::Set("C:\\cfg.txt", "Colour", value);
         STATUS::LocateStatusDatabank();
         return Succeeded(Data::Query("C:\\cfg.txt", "Colour"));
       },
       {"ok: Red", "warning: log line not written: ", "Database_IO.log]: it is a link"},
       true,
       false,
       "shared"},
      {"a link as the swap name is waited for, then refused, not followed",
       [&](OtherUsersTest& t) {
         victimsDatabank(t);
         PlantLink(t, swap, "victim/secret.cfg");
       },
       Rebuild,
       {"Set: clear swap file [", "it is a link"}},
      {"another user's file as the swap name is waited for, then refused",
       [&](OtherUsersTest& t) {
         victimsDatabank(t);
         t.AsAttacker([&] { std::ofstream(t.Host(swap)) << "Colour=Blue\r\n"; });
       },
       Rebuild,
       {"Set: clear swap file [", "it belongs to user psattack"}},
      {"the victim's own swap file that timed out is kept in the victim's folder, past planted "
       "recovery names",
       [&](OtherUsersTest& t) {
         victimsDatabank(t);
         t.WriteHostFile(swap, "Colour=Blue\r\n");
         t.Give(swap, *t.victim_);
         t.AsAttacker([&] {
           for (int second = 0; second < 60; ++second) {
             char name[96];
             std::snprintf(name, sizeof name,
                           "shared/DSP.Data.cfg.txt.recovered-20240301-1200%02d.TMP", second);
             fs::create_symlink(t.Host("victim/secret.cfg"), t.Host(name));
           }
         });
       },
       [](OtherUsersTest& t) {
         std::string answer = Rebuild(t);
         std::istringstream log(t.ReadHostFile("victim/prog/Database_IO.log"));
         for (std::string line; std::getline(log, line);)
           if (line.find("TIMEOUT") != std::string::npos) answer += "\n" + line;
         return answer;
       },
       {"ok: a value much longer",
        "TIMEOUT. File moved to [" + Windows(Private()) + "\\DSP.Data.cfg.txt.recovered-2024030"},
       true,
       false,
       "victim/prog",
       [](OtherUsersTest& t) {
         int kept = 0;
         ASSERT_TRUE(fs::is_directory(t.Host(t.Private())));
         for (const auto& entry : fs::directory_iterator(t.Host(t.Private()))) {
           EXPECT_EQ(t.ReadHostFile(t.Private() + "/" + entry.path().filename().string()),
                     "Colour=Blue\r\n");
           ++kept;
         }
         EXPECT_EQ(kept, 1);
       },
       "shared/DSP.Data.cfg.txt.TMP"},
      {"interface swap names taken by links are passed over",
       [](OtherUsersTest& t) {
         t.AsAttacker([&] {
           for (int r = 0; r <= 4095; ++r) {
             char name[64];
             std::snprintf(name, sizeof name, "shared/BXQ.Orders.txt.1.%X.TMP", r);
             fs::create_symlink(t.Host("victim/made-through-a-link.txt"), t.Host(name));
           }
         });
       },
       [](OtherUsersTest&) {
         for (const char* entry : {"first", "second"}) {
           std::string name = "C:\\Orders.txt";
           File::WriteEntry(name, entry);
         }
         std::string name = "C:\\Orders.txt";
         File::DeleteTopEntry(name);
         return Succeeded(File::ReadEntry(name));
       },
       {"ok: second"},
       true},
      {"a link as an interface file takes no entry",
       [](OtherUsersTest& t) { PlantLink(t, "shared/Orders.txt", "victim/secret.cfg"); },
       [](OtherUsersTest& t) {
         std::string name = t.Windows("shared/Orders.txt");
         File::WriteEntry(name, "an entry");
         return Succeeded(name);
       },
       {"WriteEntry: open for appending [", "it is a link"}},
  };
  for (const Attack& a : attacks) Expect(a);
}

TEST_F(OtherUsersAttackTest, OnlyARegistryAndAProgramBeyondOtherUsersReachAreStarted) {
  auto registry = [](const std::string& relative, const test::TemporaryAccount& owner) {
    return [relative, &owner](OtherUsersTest& t, const std::string& program) {
      t.WriteHostFile(relative, OtherUsersTest::Registry(t.Windows(program)));
      t.Give(relative, owner);
      t.RecordStatus(t.Windows(relative));
    };
  };
  auto victims = registry("victim/prog/STATUS", *victim_);
  const std::string mark = "tools/mark.sh";
  const Attack attacks[] = {
      {"the victim's registry in the victim's folder starts the victim's program",
       [&](OtherUsersTest& t) { victims(t, mark); },
       RunVorrel,
       {"ok: started"},
       true,
       true},
      {"the victim's registry in the shared folder starts it: the sticky bit keeps it the "
       "victim's",
       [&](OtherUsersTest& t) { registry("shared/STATUS", *t.victim_)(t, mark); },
       RunVorrel,
       {"ok: started"},
       true,
       true},
      {"the victim's registry at its default place starts it",
       [](OtherUsersTest&) {},
       [mark](OtherUsersTest& t) {
         STATUS::LocateStatusDatabank();
         std::string program = t.Windows(mark);
         Data::Set(STATUS::state().StatusPath, "Vorrel path", program);
         return RunVorrel(t);
       },
       {"ok: started"},
       true,
       true},
      {"another user's registry in the shared folder",
       [&](OtherUsersTest& t) { registry("shared/STATUS", *t.attacker_)(t, mark); },
       RunVorrel,
       {"not trusted: the STATUS databank [", "shared\\STATUS]: it belongs to user psattack",
        "shown: TALV STATUS subsystem: The application [Vorrel] was not started"}},
      {"another user's registry in the victim's folder",
       [&](OtherUsersTest& t) { registry("victim/prog/STATUS", *t.attacker_)(t, mark); },
       RunVorrel,
       {"not trusted: the STATUS databank [", "it belongs to user psattack"}},
      {"the attacker's program in the shared folder",
       [&](OtherUsersTest& t) {
         t.MakeProgram("shared/mark.sh", kProgram);
         t.Give("shared/mark.sh", *t.attacker_);
         victims(t, "shared/mark.sh");
       },
       RunVorrel,
       {"not trusted: the program [", "mark.sh]: it belongs to user psattack"}},
      {"a program in a folder that every user may write",
       [&](OtherUsersTest& t) {
         t.MakeFolder("open", fs::perms::all, nullptr);
         t.MakeProgram("open/mark.sh", kProgram);
         victims(t, "open/mark.sh");
       },
       RunVorrel,
       {"not trusted: the folder [", "open]: other users may write it"}},
      {"a program that every user may write",
       [&](OtherUsersTest& t) {
         t.MakeProgram("tools/open-mark.sh", fs::perms::all);
         victims(t, "tools/open-mark.sh");
       },
       RunVorrel,
       {"not trusted: the program [", "open-mark.sh]: other users may write it"}},
      {"a program behind another user's link",
       [&](OtherUsersTest& t) {
         PlantLink(t, "shared/go", mark);
         victims(t, "shared/go");
       },
       RunVorrel,
       {"not trusted: the link [", "go]: it belongs to user psattack"}},
      {"a program in another user's folder",
       [&](OtherUsersTest& t) {
         t.MakeProgram("attacker/mark.sh", kProgram);
         victims(t, "attacker/mark.sh");
       },
       RunVorrel,
       {"not trusted: the folder [", "attacker]: it belongs to user psattack"}},
  };
  for (const Attack& a : attacks) Expect(a);
}

// The road of the report: the victim's talvdb status-init and the wizard's
// start-up ran the attacker's script.
TEST_F(OtherUsersTest, TalvdbStatusInitRunsNothingOfAPlantedRegistry) {
  PlantRegistry(*this);
  const std::string planted = ReadHostFile("shared/STATUS");
  std::string out, err;
  EXPECT_EQ(TalvdbAsVictim({"status-init"}, &out, &err), 0) << err;
  EXPECT_EQ(TalvdbAsVictim({"query", "C:\\FileLoc", "STATUS"}, &out), 0);
  EXPECT_EQ(out, Windows(Private()) + "\\STATUS\n");
  // A location recorded by an older run still names the planted registry.
  RecordStatus(Windows("shared/STATUS"));
  EXPECT_EQ(TalvdbAsVictim({"status-init"}, &out, &err), 1);
  EXPECT_NE(err.find("TALV STATUS subsystem: The application [Vorrel] was not started: the STATUS "
                     "databank [" +
                     Windows("shared/STATUS") + "]: it belongs to user psattack"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("talvdb: StatusInit: start program [" + Windows("attacker/evil.sh") +
                     "]: not trusted: "),
            std::string::npos)
      << err;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(Ran().empty());
  EXPECT_EQ(ReadHostFile("shared/STATUS"), planted);
}

// As before: the wizard, talvdb and vorrel with a registry of the victim's
// own in a folder of the victim's own.
TEST_F(OtherUsersTest, TheFamilyStillStartsProgramsFromARegistryOfTheUsersOwn) {
  WriteHostFile("victim/prog/STATUS", Registry(Windows("tools/mark.sh"), true));
  Give("victim/prog/STATUS", *victim_);
  RecordStatus(Windows("victim/prog/STATUS"));
  const std::vector<std::string> bounds = {"TALV_ENSURE_RUNNING_SECONDS=1",
                                           "TALV_REPAIR_WAIT_SECONDS=1"};
  std::string out, err;
  struct Case {
    const char* what;
    std::vector<std::string> args;
  } cases[] = {
      {"talvdb status-init", {"status-init"}},
      {"talvdb run", {"run", "Vorrel", "6"}},
      {"talvdb ensure-running", {"ensure-running", "Vorrel", "6"}},
      {"the wizard's start-up", {"wizard", Windows("victim/prog/Script.txt")}},
  };
  WriteHostFile("victim/prog/Script.txt", "Intro=Hello\r\n");
  Give("victim/prog/Script.txt", *victim_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Host("marks"));
    MakeFolder("marks", kShared, nullptr);
    EXPECT_EQ(TalvdbAsVictim(c.args, &out, &err, bounds), 0) << err;
    EXPECT_EQ(AwaitRun(), std::vector<std::string>{VictimRan()}) << err;
  }
  // vorrel registers itself in the default registry, kept in the victim's
  // own folder of the shared folder.
  fs::remove(Host("victim/drives/c/FileLoc"));
  EXPECT_EQ(ProgramAsVictim({Program("vorrel")}, &out, &err), 0) << err;
  EXPECT_EQ(ReadHostFile(Private() + "/STATUS").find("Vorrel running=No"), 0u)
      << ReadHostFile(Private() + "/STATUS");
}

// With HOME unset the home comes from the password database; a user it
// does not know gets a clear failure instead of a folder shared with others.
TEST_F(OtherUsersTest, WithoutHomeThePasswordDatabaseNamesTheHomeOrTheStartFails) {
  test::Outcome outcome = test::RunAsUser(victim_->uid(), victim_->gid(), [] {
    unsetenv("HOME");
    unsetenv("TALV_ROOT");
    unsetenv("XDG_DATA_HOME");
    ResetAllModules();
    return platform::Host().driveRoot + " " + platform::UserProgramDirHost();
  });
  EXPECT_EQ(outcome.text, Host("victim").string() + "/.talv " + Host("victim").string() +
                              "/.local/share/pickstep");

  unsigned unknown = 2000000000u + static_cast<unsigned>(getpid() % 1000000);
  while (::getpwuid(unknown)) ++unknown;
  std::string out, err;
  EXPECT_EQ(
      test::RunProgramAs(unknown, unknown, "/", {Program("talvdb"), "query", "C:\\FileLoc", "x"},
                         {"PATH=/usr/bin:/bin", kNoLeakCheck}, &out, &err),
      1);
  const std::string why =
      "find the home folder: HOME is not set and the password database names "
      "no home folder for user " +
      std::to_string(unknown) +
      "; set HOME (or TALV_ROOT and TALV_PROGRAM_DIR) to folders of your own\n";
  EXPECT_EQ(err, "talvdb: Query: " + why);
  // The wizard says so before it opens a window or takes the terminal.
  if (!fs::exists(Program("pickstep"))) return;  // built without the window
  EXPECT_EQ(test::RunProgramAs(unknown, unknown, "/", {Program("pickstep"), "--terminal"},
                               {"PATH=/usr/bin:/bin", kNoLeakCheck}, &out, &err),
            1);
  EXPECT_EQ(err, "pickstep: " + why);
}

}  // namespace
