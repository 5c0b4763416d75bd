// What the Windows host adds to the host interface: a retry while another
// program has a file open without sharing, a lock that leaves the file's
// bytes free, reads and writes at an offset that leave the open's position
// alone, arguments that reach a started program as given, and a replace
// that holds while a reader has the old file open. Where Wine does not behave
// as Windows does, the case says what only a Windows machine can prove.
#include <windows.h>
// After windows.h, which it builds on.
#include <shellapi.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/env.h"
#include "platform/host.h"
#include "platform/paths.h"
#include "platform/windows/command_line.h"
#include "platform/windows/sharing_retry.h"
#include "platform/windows/wide_text.h"
#include "tests/support/scratch.h"
#include "tests/windows/wine.h"

namespace {

using platform::windows::WideOf;
using Clock = std::chrono::steady_clock;

class WindowsHostTest : public ScratchTest {
 protected:
  platform::Env& env = platform::Env::Default();

  std::string PathOf(const std::string& name) const { return Host(name).string(); }

  // An open of the file that shares nothing, as a program that wants it for
  // itself makes it.
  HANDLE OpenAlone(const std::string& name) const {
    return CreateFileW(WideOf(PathOf(name)).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  }

  // An open as a reader of the family makes it: read, write and delete shared.
  HANDLE OpenAsReader(const std::string& name) const {
    return CreateFileW(WideOf(PathOf(name)).c_str(), GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  }

  platform::FileHandle OpenFor(const std::string& name, unsigned flags) {
    platform::FileHandle file;
    EXPECT_EQ(env.Open(PathOf(name), flags, file), platform::HostError::kNone) << name;
    return file;
  }
};

TEST_F(WindowsHostTest, AnOpenWaitsOutAProgramThatHoldsTheFileForAMoment) {
  WriteHostFile("cfg.txt", "a=1\r\n");
  HANDLE held = OpenAlone("cfg.txt");
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  std::thread release([held] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    CloseHandle(held);
  });
  const Clock::time_point start = Clock::now();
  platform::FileHandle file;
  const platform::HostError error = env.Open(PathOf("cfg.txt"), platform::kOpenRead, file);
  release.join();
  ASSERT_EQ(error, platform::HostError::kNone);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(150));
  (void)env.Close(file);
}

TEST_F(WindowsHostTest, AnOpenGivesUpOnAFileHeldLongerThanTheRetry) {
  WriteHostFile("cfg.txt", "a=1\r\n");
  HANDLE held = OpenAlone("cfg.txt");
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const Clock::time_point start = Clock::now();
  platform::FileHandle file;
  EXPECT_EQ(env.Open(PathOf("cfg.txt"), platform::kOpenRead, file), platform::HostError::kBusy);
  const auto waited = Clock::now() - start;
  CloseHandle(held);
  EXPECT_GE(waited, std::chrono::milliseconds(platform::windows::kSharingRetryMs));
  EXPECT_LT(waited, std::chrono::milliseconds(platform::windows::kSharingRetryMs * 3));
}

TEST_F(WindowsHostTest, TheLockLeavesEveryByteOfTheFileToOthers) {
  WriteHostFile("cfg.txt", "a=1\r\nb=2\r\n");
  const platform::FileHandle locker = OpenFor("cfg.txt", platform::kOpenRead);
  ASSERT_EQ(env.Lock(locker, platform::LockRequest::kWait), platform::HostError::kNone);
  // A second open is refused the lock, as another process would be.
  const platform::FileHandle other = OpenFor("cfg.txt", platform::kOpenRead | platform::kOpenWrite);
  EXPECT_EQ(env.Lock(other, platform::LockRequest::kTry), platform::HostError::kWouldBlock);
  // Windows locks are mandatory, so a lock on the data would make the reads
  // and writes below fail. Wine does not hold reads and writes to lock
  // ranges, but it does refuse a lock that overlaps another: a lock of all
  // the data through a third open proves the data free.
  HANDLE third = OpenAsReader("cfg.txt");
  OVERLAPPED start{};
  EXPECT_TRUE(LockFileEx(third, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1u << 20, 0,
                         &start));
  UnlockFileEx(third, 0, 1u << 20, 0, &start);
  CloseHandle(third);
  char bytes[16];
  size_t done = 0;
  EXPECT_EQ(env.Read(other, bytes, sizeof bytes, 0, done), platform::HostError::kNone);
  EXPECT_EQ(done, 10u);
  EXPECT_EQ(env.Write(other, "A", 1, 0, done), platform::HostError::kNone);
  (void)env.Close(other);
  (void)env.Close(locker);
  EXPECT_EQ(ReadHostFile("cfg.txt"), "A=1\r\nb=2\r\n");
}

TEST_F(WindowsHostTest, AReleasedOrClosedLockIsFreeForTheNext) {
  WriteHostFile("cfg.txt", "a=1\r\n");
  const platform::FileHandle first = OpenFor("cfg.txt", platform::kOpenRead);
  const platform::FileHandle second = OpenFor("cfg.txt", platform::kOpenRead);
  ASSERT_EQ(env.Lock(first, platform::LockRequest::kShared), platform::HostError::kNone);
  EXPECT_EQ(env.Lock(second, platform::LockRequest::kShared), platform::HostError::kNone);
  EXPECT_EQ(env.Lock(second, platform::LockRequest::kTry), platform::HostError::kWouldBlock);
  ASSERT_EQ(env.Lock(first, platform::LockRequest::kRelease), platform::HostError::kNone);
  EXPECT_EQ(env.Lock(second, platform::LockRequest::kTry), platform::HostError::kNone);
  (void)env.Close(second);
  EXPECT_EQ(env.Lock(first, platform::LockRequest::kTry), platform::HostError::kNone);
  (void)env.Close(first);
}

// As pread and pwrite do: Windows itself moves a handle's position at a read
// or write at an offset too.
TEST_F(WindowsHostTest, AReadOrWriteAtAnOffsetLeavesTheOpensPositionAlone) {
  WriteHostFile("cfg.txt", "");
  platform::FileHandle file = OpenFor("cfg.txt", platform::kOpenRead | platform::kOpenWrite);
  size_t done = 0;
  ASSERT_EQ(env.Write(file, "abcdef", 6, -1, done), platform::HostError::kNone);
  ASSERT_EQ(env.Write(file, "X", 1, 0, done), platform::HostError::kNone);
  ASSERT_EQ(env.Write(file, "gh", 2, -1, done), platform::HostError::kNone);
  char bytes[8] = {};
  ASSERT_EQ(env.Read(file, bytes, 2, 1, done), platform::HostError::kNone);
  EXPECT_EQ(std::string(bytes, done), "bc");
  ASSERT_EQ(env.Read(file, bytes, sizeof bytes, -1, done), platform::HostError::kNone);
  EXPECT_EQ(done, 0u);  // at the end, where the last write without an offset left it
  ASSERT_EQ(env.Write(file, "i", 1, -1, done), platform::HostError::kNone);
  (void)env.Close(file);
  EXPECT_EQ(ReadHostFile("cfg.txt"), "Xbcdefghi");

  file = OpenFor("cfg.txt", platform::kOpenRead);
  ASSERT_EQ(env.Read(file, bytes, 3, -1, done), platform::HostError::kNone);
  ASSERT_EQ(env.Read(file, bytes, 3, 6, done), platform::HostError::kNone);
  ASSERT_EQ(env.Read(file, bytes, 3, -1, done), platform::HostError::kNone);
  EXPECT_EQ(std::string(bytes, done), "def");
  (void)env.Close(file);
}

TEST_F(WindowsHostTest, AReplaceGivesTheNameTheNewFileWithItsIdentity) {
  WriteHostFile("cfg.txt", "old\r\n");
  WriteHostFile("cfg.txt.1.new", "new\r\n");
  platform::HostStat staged, replaced;
  ASSERT_EQ(env.StatPath(PathOf("cfg.txt.1.new"), true, staged), platform::HostError::kNone);
  ASSERT_EQ(env.Rename(PathOf("cfg.txt.1.new"), PathOf("cfg.txt"), true),
            platform::HostError::kNone);
  ASSERT_EQ(env.StatPath(PathOf("cfg.txt"), true, replaced), platform::HostError::kNone);
  EXPECT_EQ(ReadHostFile("cfg.txt"), "new\r\n");
  EXPECT_EQ(replaced.inode, staged.inode);
  EXPECT_FALSE(HostFileExists("cfg.txt.1.new"));
}

// A name that is a symbolic link is the file it leads to, for a rebuild that
// replaces the file and leaves the link; a link whose file is missing stays
// the name.
TEST_F(WindowsHostTest, ALinksNameLeadsToTheFileAtItsEnd) {
  WriteHostFile("data/cfg.txt", "a=1\r\n");
  const std::wstring link = WideOf(PathOf("cfg.txt"));
  if (!CreateSymbolicLinkW(link.c_str(), WideOf(PathOf("data/cfg.txt")).c_str(),
                           SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
    GTEST_SKIP() << "no symbolic link can be made here (error " << GetLastError()
                 << "): Windows asks for developer mode or the right to make them";
  platform::HostStat stat;
  const platform::HostError looked = env.StatPath(PathOf("cfg.txt"), false, stat);
  if (looked && UnderWine())
    GTEST_SKIP() << "Wine makes a symbolic link that it then cannot find by its name; only "
                    "Windows shows a link's name leading to the file at its end";
  ASSERT_EQ(looked, platform::HostError::kNone);
  EXPECT_EQ(stat.kind, platform::FileKind::kLink);
  const std::string end = platform::FollowLinks(PathOf("cfg.txt"), "C:\\cfg.txt");
  EXPECT_TRUE(std::filesystem::equivalent(end, Host("data/cfg.txt"))) << end;
  EXPECT_EQ(end.find("\\\\?\\"), std::string::npos) << end;
  std::filesystem::remove(Host("data/cfg.txt"));
  EXPECT_EQ(platform::FollowLinks(PathOf("cfg.txt"), "C:\\cfg.txt"), PathOf("cfg.txt"));
}

// A removed name is free at once, while a reader still holds the file: the
// next writer makes its swap or lock file of that name.
TEST_F(WindowsHostTest, ARemovedNameIsFreeWhileAReaderHoldsTheFile) {
  WriteHostFile("cfg.txt.lock", "");
  const HANDLE reader = OpenAsReader("cfg.txt.lock");
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  EXPECT_EQ(env.Remove(PathOf("cfg.txt.lock")), platform::HostError::kNone);
  platform::FileHandle made;
  const platform::HostError error =
      env.Open(PathOf("cfg.txt.lock"),
               platform::kOpenWrite | platform::kOpenCreate | platform::kOpenExclusive, made);
  CloseHandle(reader);
  if (error && UnderWine()) GTEST_SKIP() << kWineKeepsDeletedNames;
  ASSERT_EQ(error, platform::HostError::kNone);
  EXPECT_EQ(env.Close(made), platform::HostError::kNone);
}

TEST_F(WindowsHostTest, ARenameThatMustNotReplaceFindsTheNameTaken) {
  WriteHostFile("cfg.txt", "old\r\n");
  WriteHostFile("cfg.txt.1.new", "new\r\n");
  EXPECT_EQ(env.Rename(PathOf("cfg.txt.1.new"), PathOf("cfg.txt"), false),
            platform::HostError::kExists);
  EXPECT_EQ(ReadHostFile("cfg.txt"), "old\r\n");
}

// A program that holds the old file without sharing for a moment (a virus
// scanner, the indexer) delays the replace, which then goes through; this
// holds under Wine as on Windows, which refuse such a rename alike.
TEST_F(WindowsHostTest, AReplaceWaitsOutAProgramThatHoldsTheOldFileForAMoment) {
  WriteHostFile("cfg.txt", "old\r\n");
  WriteHostFile("cfg.txt.1.new", "new\r\n");
  HANDLE held = OpenAlone("cfg.txt");
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  std::thread release([held] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    CloseHandle(held);
  });
  const platform::HostError error = env.Rename(PathOf("cfg.txt.1.new"), PathOf("cfg.txt"), true);
  release.join();
  ASSERT_EQ(error, platform::HostError::kNone);
  EXPECT_EQ(ReadHostFile("cfg.txt"), "new\r\n");
  EXPECT_FALSE(HostFileExists("cfg.txt.1.new"));
}

TEST_F(WindowsHostTest, AReplaceHoldsWhileAReaderHasTheOldFileOpen) {
  WriteHostFile("cfg.txt", "old\r\n");
  WriteHostFile("cfg.txt.1.new", "new\r\n");
  HANDLE reader = OpenAsReader("cfg.txt");
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  const platform::HostError error = env.Rename(PathOf("cfg.txt.1.new"), PathOf("cfg.txt"), true);
  char bytes[8] = {};
  DWORD n = 0;
  ReadFile(reader, bytes, sizeof bytes, &n, nullptr);
  CloseHandle(reader);
  // The reader reads the file it opened, whatever has the name now.
  EXPECT_EQ(std::string(bytes, n), "old\r\n");
  if (error == platform::HostError::kDenied) {
    // Nothing is lost: the old file keeps its name and the new one waits.
    EXPECT_EQ(ReadHostFile("cfg.txt"), "old\r\n");
    EXPECT_EQ(ReadHostFile("cfg.txt.1.new"), "new\r\n");
    GTEST_SKIP() << "this host refuses a rename over an open file (Wine, Windows before 10 "
                    "1709); only Windows 10 1709 or later with NTFS can prove the replace";
  }
  ASSERT_EQ(error, platform::HostError::kNone);
  EXPECT_EQ(ReadHostFile("cfg.txt"), "new\r\n");
}

TEST_F(WindowsHostTest, ANameAtTheRootIsTheOlderProgramsCopyWhenOneExists) {
  // The real drive, not the scratch world's drive folders; the root is
  // only looked at, and the copy lies in the scratch world.
  _putenv_s("TALV_ROOT", "");
  _putenv_s("LOCALAPPDATA", PathOf("local").c_str());
  platform::ResetHost();
  const std::string name = "pickstep-root-" + std::to_string(GetCurrentProcessId());
  const std::string drive = std::getenv("SystemDrive") ? std::getenv("SystemDrive") : "C:";
  WriteHostFile("local/VirtualStore/" + name, "Temporary path=T:\\\r\n");
  const std::string host = platform::HostPathOf(drive + "\\" + name);
  EXPECT_EQ(std::filesystem::path(host), Host("local/VirtualStore/" + name)) << host;
  // Without a copy the name is the root's own (on Windows, for a user who
  // may not write there, it would be the copy: only Windows can show that).
  std::filesystem::remove(Host("local/VirtualStore/" + name));
  EXPECT_EQ(platform::HostPathOf(drive + "\\" + name), drive + "/" + name);
  platform::ResetHost();
}

// Arguments split back by Windows's own parser, as the C runtime of the
// started program splits them.
std::vector<std::wstring> SplitBack(const std::wstring& line) {
  int count = 0;
  LPWSTR* parts = CommandLineToArgvW((L"prog " + line).c_str(), &count);
  std::vector<std::wstring> args(parts + 1, parts + count);
  LocalFree(parts);
  return args;
}

TEST(CommandLineTest, EveryArgumentComesBackAsItWasGiven) {
  const std::vector<std::wstring> cases = {
      L"plain",        L"two words",    L"",         L"tab\there",         L"say \"hi\"",
      L"C:\\dir\\",    L"C:\\my dir\\", L"a\\\\\"b", L"\\\\server\\share", L"ends with \\",
      L"trailing\\\\", L"quote\"",      L"äöü €",
  };
  for (const std::wstring& argument : cases) {
    const std::wstring line = platform::windows::CommandLineOf({argument, L"next"});
    const std::vector<std::wstring> back = SplitBack(line);
    ASSERT_EQ(back.size(), 2u) << platform::windows::Utf8Of(line);
    EXPECT_EQ(back[0], argument) << platform::windows::Utf8Of(line);
    EXPECT_EQ(back[1], L"next");
  }
}

TEST(CommandLineTest, AnArgumentWithoutSpecialCharactersIsNotQuoted) {
  EXPECT_EQ(platform::windows::QuotedArgument(L"C:\\dir\\file.txt"), L"C:\\dir\\file.txt");
  EXPECT_EQ(platform::windows::QuotedArgument(L"a b"), L"\"a b\"");
  EXPECT_EQ(platform::windows::QuotedArgument(L"a\\ b\\"), L"\"a\\ b\\\\\"");
}

}  // namespace
