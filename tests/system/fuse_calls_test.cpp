// The writers of the store as real processes on a FUSE file system
// (tests/faultfs) that fails one kind of call: the rename that puts a
// rebuilt file in place, the link that keeps an undo name, the removal of a
// staged or swap file, the flush of a file or of its folder.
//
// - An operation that fails leaves every file as it was, says why on
//   standard error with the call that failed first, and leaves nothing
//   behind but the file whose removal was refused.
// - An operation that succeeds has done all of its work; what it could not
//   tidy up is a warning.
// - The next writer, a new process, removes whatever was left behind.
//
// Mounting needs root's powers and /dev/fuse; without them the tests say
// they are skipped.
#include <gtest/gtest.h>

#include <chrono>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "tests/support/fault_fs.h"
#include "tests/support/scratch.h"

namespace {

namespace fs = std::filesystem;

using Files = std::map<std::string, std::string>;  // path in the folder: bytes

// 40 lines, the series Item1 .. Item6 from line 30 (counted from 0).
std::string Databank() {
  return NumberedDatabank(40, 30);
}

std::string Queue() {
  const std::string header = "--- Entry by BXQ Default on 03-01-2024 10:00:00\r\n";
  return header + "first\r\n" + header + "second\r\n";
}

struct Outcome {
  int status = -1;
  std::string err;
  Files files;
};

class FuseCallsTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    if (std::string why = test::FaultFs::Unavailable(); !why.empty()) GTEST_SKIP() << why;
    fs::create_directories(Host("mnt"));
  }

  // A databank whose flag a creation rewrites after it has appended the
  // stamp: two writes, the first undone when the second fails.
  static Files Start() {
    return {{"cfg.txt", Databank()},
            {"queue.txt", Queue()},
            {"flagged.txt", "Keep=1\r\nINTERNAL FLAG=no\r\n"}};
  }

  void Restore() {
    fs::remove_all(Host("back"));
    fs::create_directories(Host("back/tmp"));
    for (const auto& [name, bytes] : Start()) WriteHostFile("back/" + name, bytes);
  }

  // The files of the folder, its swap folder included.
  Files Snapshot() const {
    Files files;
    for (const auto& entry : fs::recursive_directory_iterator(Host("back")))
      if (!entry.is_directory())
        files[fs::relative(entry.path(), Host("back")).string()] =
            ReadHostFile(fs::relative(entry.path(), root_).string());
    return files;
  }

  // Runs talvdb in the folder, or in the mount of it with the faults, with
  // its swap files in the folder's tmp; "@name" in args is that file's path.
  Outcome RunTalvdbIn(bool mounted, const std::vector<std::string>& faults,
                      std::vector<std::string> args) {
    Outcome run;
    std::optional<test::FaultFs> mount;
    if (mounted) {
      mount.emplace(Host("back"), Host("mnt"), faults);
      if (!mount->mounted()) ADD_FAILURE() << mount->failure();
    }
    const fs::path folder = Host(mount ? "mnt" : "back");
    for (std::string& a : args)
      if (a.starts_with("@")) a = platform::WindowsFormOf((folder / a.substr(1)).string());
    // The location databank keeps the temporary folder chosen first.
    fs::remove(Host("drives/c/FileLoc"));
    setenv("TEMP", (folder / "tmp").c_str(), 1);
    setenv("TMP", (folder / "tmp").c_str(), 1);
    if (!mount || mount->mounted()) run.status = RunTalvdb(args, nullptr, "", &run.err);
    setenv("TEMP", Host("tmp").c_str(), 1);
    setenv("TMP", Host("tmp").c_str(), 1);
    mount.reset();
    run.files = Snapshot();
    return run;
  }

  void AgeStagedFiles() const {
    const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(2);
    for (const auto& entry : fs::directory_iterator(Host("back")))
      if (entry.path().string().ends_with(".new")) fs::last_write_time(entry.path(), old);
  }
  std::string InMount(const std::string& name) const {
    return platform::WindowsFormOf(Host("mnt/" + name).string());
  }
};

// The files that are not data: those named in the list, which may be left.
std::string Unexpected(const Files& files, const Files& data,
                       const std::vector<std::string>& mayStay) {
  std::string found;
  for (const auto& [name, bytes] : files) {
    if (data.contains(name)) continue;
    bool allowed = false;
    for (const std::string& part : mayStay) allowed = allowed || name.find(part) != name.npos;
    if (!allowed) found += name + " ";
  }
  return found;
}

Files DataOf(const Files& files) {
  Files data;
  for (const char* name : {"cfg.txt", "queue.txt", "flagged.txt"})
    if (files.contains(name)) data[name] = files.at(name);
  return data;
}

struct Case {
  const char* name;
  std::vector<std::string> faults;
  std::vector<std::string> args;
  // Empty: the operation succeeds; else what standard error must say.
  std::string failure;
  // Parts of the names of files that may be left behind: the ones whose
  // removal the file system refused.
  std::vector<std::string> mayStay = {};
  std::string warning = "";
  // What the next writer does: a rebuild of the same file (of cfg.txt
  // when empty).
  std::vector<std::string> next = {};
};

TEST_F(FuseCallsTest, AFailedCallLeavesTheFilesAsTheyWereAndNothingBehind) {
  const std::string longer = "a value much longer than the room it had";
  const std::vector<std::string> rebuild = {"set", "@cfg.txt", "Key010", longer};
  const std::string replaceFailed = "replace [" + InMount("cfg.txt") + "]: Input/output error";
  const Case cases[] = {
      {"rename of the rebuilt file", {"--fail=rename:EIO:/cfg.txt"}, rebuild, replaceFailed},
      {"rename of the rebuilt file, open files hidden when removed",
       {"--fail=rename:EIO:/cfg.txt", "--hide-removed-open-files"},
       rebuild,
       replaceFailed},
      {"rename of the rebuilt file, and the removal of the staged file",
       {"--fail=rename:EIO:/cfg.txt", "--fail=unlink:EIO:.new"},
       rebuild,
       replaceFailed,
       {".new"},
       "delete [" + InMount("cfg.txt") + ".new]: Input/output error"},
      {"flush of the new file", {"--fail=fsync:EIO:.new"}, rebuild, "Input/output error"},
      {"write of the new file", {"--fail=write:ENOSPC:.new"}, rebuild, "No space left on device"},
      {"flush of the folder",
       {"--fail=fsyncdir:EIO"},
       rebuild,
       "",
       {},
       "flush folder of [" + InMount("cfg.txt") + "]: Input/output error"},
      {"rename of the swap file", {"--fail=rename:EIO:DSP."}, rebuild, "Input/output error"},
      {"removal of the swap file", {"--fail=unlink:EIO:DSP."}, rebuild, "", {"DSP."}, "delete"},
      {"rename in a series removal",
       {"--fail=rename:EIO:/cfg.txt"},
       {"remove-serial", "@cfg.txt", "Item", "member2-abcdefghi"},
       replaceFailed},
      {"link of the undo name",
       {"--fail=link:EIO:/flagged.txt"},
       {"create", "@flagged.txt"},
       "Input/output error",
       {},
       "",
       {"set", "@flagged.txt", "Keep", longer}},
      {"rename in a creation that appended its stamp first",
       {"--fail=rename:EIO:/flagged.txt"},
       {"create", "@flagged.txt"},
       "replace [" + InMount("flagged.txt") + "]: Input/output error",
       {},
       "",
       {"set", "@flagged.txt", "Keep", longer}},
      {"removal of the undo name",
       {"--fail=unlink:EIO:.former"},
       {"remove-serial", "@cfg.txt", "Item", "member2-abcdefghi"},
       "",
       {".former"}},
      {"lock of the databank", {"--fail=flock:EIO:/cfg.txt"}, rebuild, "Input/output error"},
      {"a file system without locks", {"--fail=flock:ENOLCK"}, rebuild, ""},
      {"rename of the rewritten interface file",
       {"--fail=rename:EIO:/queue.txt"},
       {"delete-top-entry", "@queue.txt"},
       "replace [" + InMount("queue.txt") + "]: Input/output error",
       {},
       "",
       {"delete-top-entry", "@queue.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restore();
    const Outcome plain = RunTalvdbIn(false, {}, c.args);
    ASSERT_EQ(plain.status, 0) << plain.err;

    Restore();
    const Outcome faulted = RunTalvdbIn(true, c.faults, c.args);
    const Files data = DataOf(faulted.files);
    if (c.failure.empty()) {
      EXPECT_EQ(faulted.status, 0) << faulted.err;
      EXPECT_TRUE(data == DataOf(plain.files)) << "succeeded without doing its work";
    } else {
      EXPECT_NE(faulted.status, 0);
      EXPECT_NE(faulted.err.find(c.failure), std::string::npos) << faulted.err;
      EXPECT_TRUE(data == Start()) << "failed, but changed a file";
    }
    if (!c.warning.empty()) {
      EXPECT_NE(faulted.err.find("warning: " + c.warning), std::string::npos) << faulted.err;
    }
    EXPECT_EQ(Unexpected(faulted.files, data, c.mayStay), "") << "left behind";

    // The next writer, a new process, tidies up. A FUSE file system may be
    // shared with other machines, where a staged file is known to be left
    // behind by its age alone: what the failed writer left is made old.
    AgeStagedFiles();
    const Outcome next = RunTalvdbIn(
        true, {},
        c.next.empty() ? std::vector<std::string>{"set", "@cfg.txt", "Key020", longer} : c.next);
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(Unexpected(next.files, DataOf(next.files), {}), "") << "left behind";
  }
}

}  // namespace
