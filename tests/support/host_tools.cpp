/*
 * Helpers that let a test act on a file as another program would, all through the real host layer
 * (platform::Env::Default) rather than the standard library. Each path is turned into UTF-8 text
 * by HostText before it reaches the host. A host error is recorded as a gtest failure by an
 * EXPECT, and the helper then carries on or returns. The lock helpers open a handle of their own,
 * so a lock they take belongs to that open and ends when it is closed.
 */
#include "tests/support/host_tools.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>

#include "platform/env.h"

namespace test {
namespace {

platform::Env& RealHost() {
  return platform::Env::Default();
}

platform::FileHandle OpenOrFail(const std::filesystem::path& path, unsigned flags) {
  platform::FileHandle fd;
  const platform::HostError error = RealHost().Open(HostText(path), flags, fd);
  EXPECT_EQ(error, platform::HostError::kNone) << "open " << path.string();
  // A failed open yields an empty handle, so callers test isOpen() instead of looking at the error
  // again.
  return error ? platform::FileHandle() : fd;
}

}  // namespace

std::string HostText(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  // Copies the UTF-8 code units byte for byte: the path "a/é" becomes the two bytes of "a/" and
  // then the two bytes of é.
  return {text.begin(), text.end()};
}

int64_t ModifiedNs(const std::filesystem::path& path) {
  platform::HostStat stat;
  EXPECT_EQ(RealHost().StatPath(HostText(path), true, stat), platform::HostError::kNone)
      << "stat " << path.string();
  // After a failed stat, the time returned is whatever a default HostStat holds.
  return stat.modifiedNs;
}

void SetModifiedNs(const std::filesystem::path& path, int64_t modifiedNs) {
  // Opened for writing because SetModified works on a handle, not on a path.
  const platform::FileHandle fd = OpenOrFail(path, platform::kOpenWrite);
  if (!fd.isOpen()) return;
  EXPECT_EQ(RealHost().SetModified(fd, modifiedNs), platform::HostError::kNone)
      << "set the time of " << path.string();
  (void)RealHost().Close(fd);
}

bool OverwriteInPlace(const std::filesystem::path& path, std::string_view bytes) {
  platform::FileHandle fd;
  // No EXPECT here: a failed open only makes the helper return false.
  if (RealHost().Open(HostText(path), platform::kOpenWrite, fd)) return false;
  size_t done = 0;
  EXPECT_EQ(RealHost().Write(fd, bytes.data(), bytes.size(), 0, done), platform::HostError::kNone);
  EXPECT_EQ(done, bytes.size());
  // Cutting the file after the written bytes drops any old tail: writing "ab" over "abcdef" leaves
  // "ab".
  EXPECT_EQ(RealHost().Truncate(fd, bytes.size()), platform::HostError::kNone);
  (void)RealHost().Close(fd);
  return true;
}

void RenameOver(const std::filesystem::path& from, const std::filesystem::path& to) {
  EXPECT_EQ(RealHost().Rename(HostText(from), HostText(to), true), platform::HostError::kNone)
      << "rename " << from.string() << " over " << to.string();
}

int MakeFifo(const std::filesystem::path& path) {
#ifdef _WIN32
  (void)path;
  return ENOSYS;
#else
  // errno is read at once, before any other call can change it.
  return ::mkfifo(path.c_str(), 0600) == 0 ? 0 : errno;
#endif
}

bool ModesBindThisUser() {
#ifdef _WIN32
  return false;
#else
  // Root's reads ignore mode bits, so only an effective user other than root is bound by them.
  return geteuid() != 0;
#endif
}

void MakeNoRegularFile(const std::filesystem::path& path) {
#ifdef _WIN32
  EXPECT_TRUE(std::filesystem::create_directory(path)) << path.string();
#else
  EXPECT_EQ(MakeFifo(path), 0) << path.string();
#endif
}

NoRegularFile NoRegularFileIn(const std::filesystem::path& folder, const std::string& name) {
#ifdef _WIN32
  (void)folder;
  (void)name;
  // Nothing is created, so folder and name go unused.
  return {"NUL", "a character device"};
#else
  EXPECT_EQ(MakeFifo(folder / name), 0) << (folder / name).string();
  return {name, "a FIFO"};
#endif
}

bool FreeForAnotherOpen(const std::filesystem::path& path) {
  const platform::FileHandle fd = OpenOrFail(path, platform::kOpenRead);
  if (!fd.isOpen()) return false;
  // kTry answers kWouldBlock at once, instead of waiting, when another open holds the lock; any
  // other error fails the test. Closing the handle lets go of a lock taken here, so true means
  // only that it could be taken.
  const platform::HostError error = RealHost().Lock(fd, platform::LockRequest::kTry);
  EXPECT_TRUE(!error || error == platform::HostError::kWouldBlock) << error;
  (void)RealHost().Close(fd);
  return !error;
}

HeldLock::HeldLock(const std::filesystem::path& path) : fd_(OpenOrFail(path, platform::kOpenRead)) {
  if (!fd_.isOpen()) return;
  // kWait blocks until any other holder lets go.
  const platform::HostError error = RealHost().Lock(fd_, platform::LockRequest::kWait);
  EXPECT_EQ(error, platform::HostError::kNone) << "lock " << path.string();
  // A failed lock closes the handle, so held() reports false.
  if (error) Release();
}

void HeldLock::Release() {
  if (!fd_.isOpen()) return;
  (void)RealHost().Close(fd_);
  // Emptied so that a second Release, such as the destructor's after an explicit call, does
  // nothing.
  fd_ = platform::FileHandle();
}

}  // namespace test
