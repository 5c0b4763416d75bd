// Two writers on real file systems whose times are coarse: ext4 made with
// 128-byte inodes and ext2 (whole seconds, and a non-owner may not set a
// file's time), and ramfs (times from the kernel's coarse clock, so two
// writes within one tick share one). Two `talvdb --batch` processes run as
// two accounts on one databank of mode 0666: A writes a key and reads it,
// B at once writes another value of the same length, and A reads it again
// (a stale answer if it still sees its own) and writes its own value again
// (a skipped write if the file then holds B's). Neither may happen.
//
// Needs root (loop mounts, accounts) and mkfs.ext4 / mkfs.ext2 (e2fsprogs);
// otherwise the test says it is skipped. Everything mounted is unmounted
// and detached again, also when the test fails.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "tests/support/accounts.h"
#include "tests/support/scratch.h"

namespace fs = std::filesystem;

namespace {

constexpr int kTrials = 200;

// One `talvdb --batch` as a user, answering one JSON line per request.
class Batch {
 public:
  Batch(const std::string& program, unsigned user, unsigned group,
        const std::vector<std::string>& env) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return;
    std::vector<std::string> argv = {program, "--batch"}, vars = env;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], STDIN_FILENO);
      ::dup2(out[1], STDOUT_FILENO);
      for (int fd : {in[0], in[1], out[0], out[1]}) ::close(fd);
      if (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(user) != 0) _exit(126);
      std::vector<char*> args, envp;
      for (std::string& a : argv) args.push_back(a.data());
      args.push_back(nullptr);
      for (std::string& v : vars) envp.push_back(v.data());
      envp.push_back(nullptr);
      ::execve(args[0], args.data(), envp.data());
      _exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    to_ = ::fdopen(in[1], "w");
    from_ = ::fdopen(out[0], "r");
  }
  ~Batch() {
    if (to_) std::fclose(to_);
    if (from_) std::fclose(from_);
    if (pid_ > 0) {
      int status;
      if (::waitpid(pid_, &status, WNOHANG) == 0) ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
    }
  }
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;

  // The answer's "ok" text; the error's text, marked, when it failed.
  std::string Ask(const std::vector<std::string>& request) {
    std::fprintf(to_, "%s\n", nlohmann::json(request).dump().c_str());
    std::fflush(to_);
    char line[4096];
    if (!std::fgets(line, sizeof line, from_)) return "!no answer";
    nlohmann::json answer = nlohmann::json::parse(line);
    if (!answer.contains("ok")) return "!" + answer.dump();
    return answer["ok"].is_string() ? answer["ok"].get<std::string>() : answer["ok"].dump();
  }

 private:
  pid_t pid_ = -1;
  FILE* to_ = nullptr;
  FILE* from_ = nullptr;
};

// Runs a tool as root; returns its exit status, and its output in out.
int RunTool(const std::vector<std::string>& argv, std::string* out = nullptr) {
  std::string text, err;
  int status =
      test::RunProgramAs(0, 0, "/", argv, {"PATH=/usr/sbin:/usr/bin:/sbin:/bin"}, &text, &err);
  if (out) *out = text + err;
  return status;
}

// A file system mounted at a folder for one test, unmounted (and its loop
// device detached) when the test ends, however it ends.
class Mount {
 public:
  // kind: "ramfs", or "ext4"/"ext2" made on an image file beside folder.
  Mount(const std::string& kind, const fs::path& folder) : folder_(folder) {
    fs::create_directories(folder);
    std::vector<std::string> mount = {"mount", "-t", "ramfs", "ramfs", folder.string()};
    if (kind != "ramfs") {
      const std::string image = folder.string() + ".img";
      RunTool({"truncate", "-s", "16M", image});
      std::vector<std::string> mkfs = {"mkfs." + kind, "-q", "-F"};
      if (kind == "ext4") mkfs.insert(mkfs.end(), {"-I", "128"});
      mkfs.push_back(image);
      if (RunTool(mkfs, &error_) != 0) return;
      mount = {"mount", "-o", "loop", "-t", kind, image, folder.string()};
    }
    mounted_ = RunTool(mount, &error_) == 0;
  }
  ~Mount() {
    // A loop device that mount set up goes with the unmount.
    if (mounted_) RunTool({"umount", "-d", folder_.string()});
  }
  bool mounted() const { return mounted_; }
  const std::string& error() const { return error_; }

 private:
  fs::path folder_;
  bool mounted_ = false;
  std::string error_;
};

struct Tally {
  int stale = 0;
  int skipped = 0;
  int failed = 0;
  std::string firstFailure;
};

class CoarseTimesTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    if (std::string why = test::WhyNoAccounts(); !why.empty())
      GTEST_SKIP() << "two accounts and mounts are needed: " << why;
    for (const char* tool : {"mkfs.ext4", "mkfs.ext2"})
      if (RunTool({"sh", "-c", std::string("command -v ") + tool}) != 0)
        GTEST_SKIP() << tool << " is missing (Debian's e2fsprogs)";
    fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    const std::string suffix = std::to_string(getpid());
    a_ = std::make_unique<test::TemporaryAccount>("psracya" + suffix, Host("a").string());
    b_ = std::make_unique<test::TemporaryAccount>("psracyb" + suffix, Host("b").string());
    ASSERT_TRUE(a_->ok()) << a_->error();
    ASSERT_TRUE(b_->ok()) << b_->error();
    // The accounts run a copy of talvdb with its library: the build tree
    // may lie where only root may enter.
    fs::create_directories(Host("bin"));
    const fs::path built = fs::path(TALVDB_PATH);
    fs::copy_file(built, Host("bin/talvdb"));
    for (const auto& entry : fs::directory_iterator(built.parent_path().parent_path() / "lib"))
      if (entry.path().filename().string().starts_with("libpickstep"))
        fs::copy(entry.path(), Host("bin") / entry.path().filename(),
                 fs::copy_options::copy_symlinks);
    fs::permissions(Host("bin"), fs::perms::all);
  }

  void TearDown() override {
    b_.reset();
    a_.reset();
    ScratchTest::TearDown();
  }

  // Each account's own folders, and a shared temporary folder on the disk.
  std::vector<std::string> Environment(const test::TemporaryAccount& who, const fs::path& disk) {
    const fs::path home = Host(who.name());
    fs::create_directories(home / "prog");
    RunTool({"chown", "-R", std::to_string(who.uid()) + ":" + std::to_string(who.gid()),
             home.string()});
    return {"HOME=" + home.string(),
            "TALV_ROOT=" + (home / "drives").string(),
            "TALV_PROGRAM_DIR=" + (home / "prog").string(),
            "TEMP=" + (disk / "tmp").string(),
            "TMP=" + (disk / "tmp").string(),
            "LD_LIBRARY_PATH=" + Host("bin").string(),
            "ASAN_OPTIONS=detect_leaks=0",
            "PATH=/usr/bin:/bin"};
  }

  // The trials on a databank of the disk, mode 0666, owned by A or by B:
  // the other may not set the file's time. B is A itself when twoAccounts
  // is false.
  Tally Trials(const fs::path& disk, bool twoAccounts, bool ownedByB) {
    const test::TemporaryAccount& b = twoAccounts ? *b_ : *a_;
    const test::TemporaryAccount& owner = ownedByB ? b : *a_;
    // root's folder, which neither account may change, so the databank is
    // no name in a shared folder; the temporary folder is shared as /tmp is.
    fs::create_directories(disk / "tmp");
    fs::permissions(disk, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(disk / "tmp", fs::perms::all | fs::perms::sticky_bit);
    const fs::path file = disk / "cfg.txt";
    WriteHostFile(fs::relative(file, root_).string(), "k=A0000\r\n");
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::group_write | fs::perms::others_read |
                              fs::perms::others_write);
    EXPECT_EQ(::chown(file.c_str(), owner.uid(), owner.gid()), 0);
    const std::string db = platform::WindowsFormOf(file.string());
    const std::string program = Host("bin/talvdb").string();
    Batch writerA(program, a_->uid(), a_->gid(), Environment(*a_, disk));
    Batch writerB(program, b.uid(), b.gid(), Environment(b, disk));
    Tally tally;
    auto check = [&](const std::string& answer) {
      if (answer.empty() || answer[0] != '!') return;
      if (tally.failed++ == 0) tally.firstFailure = answer;
    };
    for (int i = 1; i <= kTrials; ++i) {
      char own[8], other[8];
      std::snprintf(own, sizeof own, "A%04d", i);
      std::snprintf(other, sizeof other, "B%04d", i);
      check(writerA.Ask({"set", db, "k", own}));
      check(writerA.Ask({"query", db, "k"}));
      check(writerB.Ask({"set", db, "k", other}));
      const std::string seen = writerA.Ask({"query", db, "k"});
      check(seen);
      if (seen != other) ++tally.stale;
      check(writerA.Ask({"set", db, "k", own}));
      if (ReadHostFile(fs::relative(file, root_).string()) != "k=" + std::string(own) + "\r\n")
        ++tally.skipped;
    }
    return tally;
  }

  std::unique_ptr<test::TemporaryAccount> a_, b_;
};

TEST_F(CoarseTimesTest, NoStaleAnswerAndNoSkippedWriteOnCoarseFileSystems) {
  struct Case {
    const char* kind;
    bool twoAccounts;
    bool ownedByB;
  };
  const Case cases[] = {{"ext4", false, false}, {"ext4", true, false}, {"ext4", true, true},
                        {"ext2", true, false},  {"ext2", true, true},  {"ramfs", true, false},
                        {"ramfs", true, true}};
  int n = 0;
  for (const Case& c : cases) {
    const fs::path disk = Host("disk" + std::to_string(++n));
    Mount mount(c.kind, disk);
    if (!mount.mounted()) GTEST_SKIP() << c.kind << " cannot be mounted here: " << mount.error();
    const Tally tally = Trials(disk, c.twoAccounts, c.ownedByB);
    const std::string writers = !c.twoAccounts ? "one account, the owner"
                                : c.ownedByB   ? "two accounts, B owns the file"
                                               : "two accounts, A owns the file";
    std::printf("| %s | %s | %d/%d | %d/%d |\n", c.kind, writers.c_str(), tally.stale, kTrials,
                tally.skipped, kTrials);
    EXPECT_EQ(tally.failed, 0) << c.kind << ", " << writers << ": " << tally.firstFailure;
    EXPECT_EQ(tally.stale, 0) << c.kind << ", " << writers;
    EXPECT_EQ(tally.skipped, 0) << c.kind << ", " << writers;
  }
}

}  // namespace
