// Exclusion between machines on a network file system: the lock file beside
// a file, how a lock file or a swap claim left by a writer that died is
// told from a live one's (by this machine's lock, or by its age on the file
// system's own clock), how a holder keeps its lock file and claims fresh and
// fails once one was taken from it, and the placing of a new file where the
// file system gives no second names.
#ifndef _WIN32
#include <sys/stat.h>
#include <sys/sysmacros.h>
#endif

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "platform/append_file.h"
#include "platform/byte_file.h"
#include "platform/claim_file.h"
#include "platform/env.h"
#include "platform/failure.h"
#include "platform/file_lock.h"
#include "platform/line_reader.h"
#include "platform/network_lock.h"
#include "platform/staged_file.h"
#include "platform/state.h"
#include "platform/warnings.h"
#include "tests/support/fake_clock.h"
#include "tests/support/host_tools.h"
#include "tests/support/scratch.h"
#ifdef _WIN32
#include "tests/windows/wine.h"
#endif

namespace {

constexpr int64_t kFuseType = 0x65735546;

// This machine, "alpha", with every file on FUSE (or on a local disk).
class NetworkHost : public platform::EnvWrapper {
 public:
  NetworkHost() : EnvWrapper(platform::Env::Default()) {}
  platform::HostError FileSystemType(const std::string&, int64_t& type) override {
    type = network ? kFuseType : 0xEF53;
    return {};
  }
  std::string MachineName() override { return "alpha"; }
  void Sleep(double seconds) override {
    ++sleeps;
    if (onSleep) onSleep();
    if (!sleepsTakeNoTime) EnvWrapper::Sleep(seconds);
  }
  platform::HostError Rename(const std::string& from, const std::string& to,
                             bool replace) override {
    if (!replace && noExclusiveRename) return platform::HostError::kInvalid;
    if (replace && renameOverBusy) return platform::HostError::kBusy;
    return EnvWrapper::Rename(from, to, replace);
  }
  platform::HostError Open(const std::string& path, unsigned flags,
                           platform::FileHandle& file) override {
    if (noAppendingOpens && (flags & platform::kOpenAppend)) return platform::HostError::kIo;
    if (path == "/proc/self/mountinfo" && !mountTable.empty())
      return EnvWrapper::Open(mountTable, flags, file);
    if (missingOpens > 0 && path.ends_with("/db.cfg")) {
      --missingOpens;
      return platform::HostError::kNotFound;
    }
    return EnvWrapper::Open(path, flags, file);
  }
  platform::HostError Link(const std::string& existing, const std::string& newName) override {
    return noLinks ? platform::HostError::kNotPermitted : EnvWrapper::Link(existing, newName);
  }

  bool network = true;
  bool noExclusiveRename = false;
  bool noLinks = false;
  bool renameOverBusy = false;
  bool noAppendingOpens = false;  // SMB through FUSE
  bool sleepsTakeNoTime = false;
  std::string mountTable;  // a file in its place, when set
  int missingOpens = 0;    // opens of db.cfg that find no file, as in another's rename
  int sleeps = 0;
  std::function<void()> onSleep;
};

// The real clock's time seconds ago, as a file's time.
int64_t SecondsAgoNs(int seconds) {
  return (int64_t{time(nullptr)} - seconds) * 1000000000;
}

class NetworkLockTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    platform::UseEnv(&host_);
    WriteDatabank("db.cfg", "A=1\r\n");
  }
  void TearDown() override {
    platform::UseEnv(nullptr);
    ScratchTest::TearDown();
  }
  std::string Db() const { return ProgramDir() + "\\db.cfg"; }
  std::string LockHost() const { return Host("prog/db.cfg.lock").string(); }
  // A lock file as another holder leaves it, changed secondsAgo ago.
  void LeaveLockFile(const std::string& record, int secondsAgo) const {
    WriteHostFile("prog/db.cfg.lock", record);
    test::SetModifiedNs(LockHost(), SecondsAgoNs(secondsAgo));
  }

  NetworkHost host_;
};

// A file's age in seconds by the real clock, and setting it.
int64_t AgeOf(const std::string& host) {
  return time(nullptr) - test::ModifiedNs(host) / 1000000000;
}
void MakeOld(const std::string& host, int seconds) {
  test::SetModifiedNs(host, SecondsAgoNs(seconds));
}

TEST_F(NetworkLockTest, AWriterOnANetworkFileSystemHoldsALockFileNamingItsMachine) {
  {
    platform::FileLock lock = platform::LockFile(Db());
    ASSERT_TRUE(lock.acrossMachines());
    const std::string record = ReadHostFile("prog/db.cfg.lock");
    EXPECT_TRUE(record.starts_with("Locked by process " + std::to_string(getpid()) + " on alpha"))
        << record;
    EXPECT_EQ(platform::RecordedMachine(record), "alpha");
  }
  EXPECT_FALSE(HostFileExists("prog/db.cfg.lock"));  // removed on release
  const auto warnings = platform::TakeWarnings();
  ASSERT_EQ(warnings.size(), 1u);  // once per file system
  EXPECT_NE(warnings[0].find("lies on FUSE"), std::string::npos) << warnings[0];
  { platform::FileLock again = platform::LockFile(Db()); }
  EXPECT_TRUE(platform::TakeWarnings().empty());

  host_.network = false;  // a local disk keeps the host's lock alone
  platform::ResetState();
  platform::UseEnv(&host_);
  platform::FileLock local = platform::LockFile(Db());
  EXPECT_FALSE(local.acrossMachines());
  EXPECT_FALSE(HostFileExists("prog/db.cfg.lock"));
}

TEST_F(NetworkLockTest, AFileFoundMissingIsLookedForAgainUnderTheLockFile) {
  // FUSE renames over a file open on the renaming machine in two steps.
  host_.missingOpens = 1;
  {
    platform::FileLock lock = platform::LockFile(Db());
    EXPECT_TRUE(lock.held());
    EXPECT_TRUE(lock.acrossMachines());
  }
  host_.network = false;  // on a local disk a missing file is missing
  platform::ResetState();
  platform::UseEnv(&host_);
  host_.missingOpens = 1;
  EXPECT_FALSE(platform::LockFile(Db()).held());
}

TEST_F(NetworkLockTest, ALockFileIsBrokenOnlyWhenLeftBehind) {
  struct Case {
    const char* what;
    std::string record;
    int secondsAgo;
    bool heldHere;  // this machine's holder keeps its host lock
    bool broken;
  };
  const Case cases[] = {
      {"another machine's, fresh", "Locked by process 1 on beta since 5\r\n", 0, false, false},
      {"another machine's, too old", "Locked by process 1 on beta since 5\r\n", 90, false, true},
      {"one never written, too old", "", 90, false, true},
      {"this machine's, its holder dead", "Locked by process 1 on alpha since 5\r\n", 0, false,
       true},
      {"this machine's, its holder alive", "Locked by process 1 on alpha since 5\r\n", 90, true,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::ResetState();
    platform::UseEnv(&host_);
    LeaveLockFile(c.record, c.secondsAgo);
    std::unique_ptr<test::HeldLock> holder;
    if (c.heldHere) {
      holder = std::make_unique<test::HeldLock>(LockHost());
      ASSERT_TRUE(holder->held());
    }
    host_.sleeps = 0;
    // A live holder ends its work after a while: it removes its lock file.
    host_.onSleep = [&] {
      if (c.broken || host_.sleeps != 30) return;
      if (holder) holder->Release();
      std::filesystem::remove(LockHost());
    };
    platform::FileLock lock = platform::LockFile(Db());
    EXPECT_TRUE(lock.acrossMachines());
    EXPECT_EQ(host_.sleeps < 30, c.broken) << host_.sleeps << " waits";
    EXPECT_EQ(platform::RecordedMachine(ReadHostFile("prog/db.cfg.lock")), "alpha");
    host_.onSleep = nullptr;
  }
}

TEST_F(NetworkLockTest, AnotherMachinesSwapClaimIsLiveUntilItIsTooOld) {
  const std::string claim = TempDir() + "\\db.swp";
  const std::string claimHost = Host("tmp/db.swp").string();
  WriteHostFile("tmp/db.swp", "Held by process 1 on beta for [x on y]\r\n");
  // Unlocked, as every claim of another machine looks from here.
  EXPECT_EQ(platform::CheckClaim(claim), platform::Claimant::kLiveProcess);
  test::SetModifiedNs(claimHost, SecondsAgoNs(90));
  EXPECT_EQ(platform::CheckClaim(claim), platform::Claimant::kLiveProcess);  // first sight
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_EQ(platform::CheckClaim(claim), platform::Claimant::kLeftBehind);
  EXPECT_FALSE(HostFileExists("tmp/db.swp"));

  // This machine's claim whose writer died is known by its free lock.
  WriteHostFile("tmp/db.swp", "Held by process 1 on alpha for [x]\r\n");
  EXPECT_EQ(platform::CheckClaim(claim), platform::Claimant::kLeftBehind);
  {
    platform::ClaimFile own = platform::ClaimFile::Take(claim, "test");
    ASSERT_TRUE(own.held());
    EXPECT_NE(ReadHostFile("tmp/db.swp").find(" on alpha for [test]"), std::string::npos);
    EXPECT_EQ(platform::CheckClaim(claim), platform::Claimant::kLiveProcess);
  }
}

TEST_F(NetworkLockTest, ANewFileIsPlacedWithoutSecondNames) {
  host_.noExclusiveRename = true;
  host_.noLinks = true;
  {
    platform::StagedFile fresh(ProgramDir() + "\\new.cfg",
                               platform::StagedFile::Target::kNameItself);
    fresh.Write("B=2\r\n");
    EXPECT_TRUE(fresh.PlaceIfAbsent());
  }
  EXPECT_EQ(ReadHostFile("prog/new.cfg"), "B=2\r\n");
  {
    platform::StagedFile second(ProgramDir() + "\\new.cfg",
                                platform::StagedFile::Target::kNameItself);
    second.Write("B=3\r\n");
    EXPECT_FALSE(second.PlaceIfAbsent());  // the first one stays
  }
  EXPECT_EQ(ReadHostFile("prog/new.cfg"), "B=2\r\n");

  host_.renameOverBusy = true;  // SMB: no rename over a file open elsewhere
  platform::StagedFile busy(ProgramDir() + "\\other.cfg",
                            platform::StagedFile::Target::kNameItself);
  busy.Write("C=1\r\n");
  try {
    busy.PlaceIfAbsent();
    ADD_FAILURE() << "placed";
  } catch (const platform::Failure& failure) {
    EXPECT_EQ(failure.action(), "create");
    EXPECT_NE(failure.reason().find("neither gives a file a second name"), std::string::npos)
        << failure.reason();
  }
  EXPECT_FALSE(HostFileExists("prog/other.cfg"));
}

TEST_F(NetworkLockTest, AHolderRenewsItsLockFilesAndFailsOnceOneWasTaken) {
#ifdef _WIN32
  if (UnderWine()) GTEST_SKIP() << kWineKeepsDeletedNames;
#endif
  struct Case {
    const char* what;
    const char* relative;  // the lock file or claim, under the scratch world
    std::string othersRecord;
    std::function<std::function<void()>()> take;  // gives its release
  };
  const Case cases[] = {
      {"a databank's lock file", "prog/db.cfg.lock", "Locked by process 7 on beta since 9\r\n",
       [this] {
         auto lock = std::make_shared<platform::FileLock>(platform::LockFile(Db()));
         EXPECT_TRUE(lock->acrossMachines());
         return [lock] { lock->Release(); };
       }},
      {"a swap claim", "tmp/db.swp", "Held by process 7 on beta for [x]\r\n",
       [this] {
         auto claim = std::make_shared<platform::ClaimFile>(
             platform::ClaimFile::Take(TempDir() + "\\db.swp", "test"));
         EXPECT_TRUE(claim->held());
         return [claim] { claim->Remove(); };
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::ResetState();
    platform::UseEnv(&host_);
    test::UseFakeClock(platform::Now());
    const std::string host = Host(c.relative).string();
    const std::function<void()> release = c.take();
    const std::string record = ReadHostFile(c.relative);
    MakeOld(host, 20);
    test::AdvanceFakeClock(platform::kLeaseRenewSeconds - 1);
    platform::KeepLeasesFresh();
    EXPECT_GE(AgeOf(host), 19);  // not due yet
    test::AdvanceFakeClock(2);
    // A step of the holder's work: a write to the file it guards.
    platform::ByteFile(Db()).WriteAt(0, "A=2");
    EXPECT_LE(AgeOf(host), 1);
    EXPECT_EQ(ReadHostFile(c.relative), record);

    // It stands still past the bound; another machine breaks it and holds it.
    ASSERT_TRUE(std::filesystem::remove(host));
    WriteHostFile(c.relative, c.othersRecord);
    test::AdvanceFakeClock(platform::kStaleLockSeconds + 1);
    try {
      platform::ByteFile(Db()).WriteAt(0, "A=3");
      ADD_FAILURE() << "written under a lost lock";
    } catch (const platform::Failure& failure) {
      EXPECT_EQ(failure.action(), "lock");
      EXPECT_NE(failure.reason().find("another process broke it"), std::string::npos)
          << failure.reason();
    }
    EXPECT_EQ(ReadDatabank("db.cfg"), "A=2\r\n");
    EXPECT_THROW(platform::KeepLeasesFresh(), platform::Failure);  // and at every step after
    release();
    EXPECT_EQ(ReadHostFile(c.relative), c.othersRecord);  // the new holder's stays
    ASSERT_TRUE(std::filesystem::remove(host));
    WriteDatabank("db.cfg", "A=1\r\n");
    test::UseRealClock();
  }
}

TEST_F(NetworkLockTest, ALockFileRenewedWhileABreakerLooksIsPutBack) {
  const std::string record = "Locked by process 7 on beta since 9\r\n";
  LeaveLockFile(record, 90);
  platform::HostStat judged;
  ASSERT_EQ(platform::CurrentEnv().StatPath(LockHost(), false, judged), platform::HostError::kNone);
  MakeOld(LockHost(), 0);  // its holder renews it
  platform::BreakLeftBehind(LockHost(), record, judged);
  EXPECT_EQ(ReadHostFile("prog/db.cfg.lock"), record);
  ASSERT_EQ(platform::CurrentEnv().StatPath(LockHost(), false, judged), platform::HostError::kNone);
  platform::BreakLeftBehind(LockHost(), record, judged);  // unchanged since the look
  EXPECT_FALSE(HostFileExists("prog/db.cfg.lock"));
}

TEST_F(NetworkLockTest, UnderALockFileAnAppendGoesToTheEndWithoutAnAppendingOpen) {
  host_.noAppendingOpens = true;
  {
    platform::FileLock lock = platform::LockFile(Db());
    ASSERT_TRUE(lock.acrossMachines());
    platform::AppendFile file(Db());
    file.Write("B=2\r\n");
    file.Write("C=3\r\n");
    file.Close();
  }
  EXPECT_EQ(ReadDatabank("db.cfg"), "A=1\r\nB=2\r\nC=3\r\n");
  // Without the lock file an append is the host's appending open.
  EXPECT_THROW(platform::AppendFile{Db()}, platform::Failure);
}

TEST_F(NetworkLockTest, AReaderLooksAgainForAFileMissingBesideALockFile) {
  struct Case {
    const char* what;
    bool lockFile;
    int missingOpens;
    bool found;
  };
  const Case cases[] = {
      {"in another machine's two-step rename", true, 3, true},
      {"missing, no writer at work", false, 1, false},
      {"missing for longer than a rename takes", true, 100000, false},
  };
  host_.sleepsTakeNoTime = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.lockFile) WriteHostFile("prog/db.cfg.lock", "Locked by process 7 on beta since 9\r\n");
    host_.missingOpens = c.missingOpens;
    host_.sleeps = 0;
    platform::LineReader reader(Db(), platform::LineReader::Missing::kStayClosed);
    EXPECT_EQ(reader.isOpen(), c.found);
    EXPECT_EQ(host_.sleeps > 0, c.lockFile);
    if (c.lockFile) {
      ASSERT_TRUE(std::filesystem::remove(LockHost()));
    }
  }
}

TEST_F(NetworkLockTest, SmbnetfsIsWarnedOfAsExcludingNoOtherMachine) {
#ifdef _WIN32
  GTEST_SKIP() << "needs Linux, not run on Windows: the mount table of /proc/self/mountinfo";
#else
  struct stat folder {};
  ASSERT_EQ(stat(Host("prog").c_str(), &folder), 0);
  const std::string numbers =
      std::to_string(major(folder.st_dev)) + ":" + std::to_string(minor(folder.st_dev));
  host_.mountTable = Host("mountinfo").string();
  for (const char* type : {"fuse.smbnetfs", "fuse.sshfs"}) {
    SCOPED_TRACE(type);
    platform::ResetState();
    platform::UseEnv(&host_);
    WriteHostFile("mountinfo", "22 1 0:21 / /proc rw,nosuid - proc proc rw\n40 22 " + numbers +
                                   " / /mnt rw,relatime shared:9 - " + type + " share rw\n");
    { platform::FileLock lock = platform::LockFile(Db()); }
    const auto warnings = platform::TakeWarnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].find("smbnetfs creates no file exclusively") != std::string::npos,
              std::string(type) == "fuse.smbnetfs")
        << warnings[0];
  }
#endif
}

}  // namespace
