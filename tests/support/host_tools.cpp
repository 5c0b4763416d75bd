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
  const int error = RealHost().Open(HostText(path), flags, fd);
  EXPECT_EQ(error, 0) << "open " << path.string();
  return error ? platform::FileHandle() : fd;
}

}  // namespace

std::string HostText(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

int64_t ModifiedNs(const std::filesystem::path& path) {
  platform::HostStat stat;
  EXPECT_EQ(RealHost().StatPath(HostText(path), true, stat), 0) << "stat " << path.string();
  return stat.modifiedNs;
}

void SetModifiedNs(const std::filesystem::path& path, int64_t modifiedNs) {
  const platform::FileHandle fd = OpenOrFail(path, platform::kOpenWrite);
  if (!fd.isOpen()) return;
  EXPECT_EQ(RealHost().SetModified(fd, modifiedNs), 0) << "set the time of " << path.string();
  RealHost().Close(fd);
}

bool OverwriteInPlace(const std::filesystem::path& path, std::string_view bytes) {
  platform::FileHandle fd;
  if (RealHost().Open(HostText(path), platform::kOpenWrite, fd) != 0) return false;
  size_t done = 0;
  EXPECT_EQ(RealHost().Write(fd, bytes.data(), bytes.size(), 0, done), 0);
  EXPECT_EQ(done, bytes.size());
  EXPECT_EQ(RealHost().Truncate(fd, bytes.size()), 0);
  RealHost().Close(fd);
  return true;
}

void RenameOver(const std::filesystem::path& from, const std::filesystem::path& to) {
  EXPECT_EQ(RealHost().Rename(HostText(from), HostText(to), true), 0)
      << "rename " << from.string() << " over " << to.string();
}

int MakeFifo(const std::filesystem::path& path) {
#ifdef _WIN32
  (void)path;
  return ENOSYS;
#else
  return ::mkfifo(path.c_str(), 0600) == 0 ? 0 : errno;
#endif
}

bool ModesBindThisUser() {
#ifdef _WIN32
  return false;
#else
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
  return {"NUL", "a character device"};
#else
  EXPECT_EQ(MakeFifo(folder / name), 0) << (folder / name).string();
  return {name, "a FIFO"};
#endif
}

bool FreeForAnotherOpen(const std::filesystem::path& path) {
  const platform::FileHandle fd = OpenOrFail(path, platform::kOpenRead);
  if (!fd.isOpen()) return false;
  const int error = RealHost().Lock(fd, platform::LockRequest::kTry);
  EXPECT_TRUE(error == 0 || error == EWOULDBLOCK || error == EAGAIN) << error;
  RealHost().Close(fd);
  return error == 0;
}

HeldLock::HeldLock(const std::filesystem::path& path) : fd_(OpenOrFail(path, platform::kOpenRead)) {
  if (!fd_.isOpen()) return;
  const int error = RealHost().Lock(fd_, platform::LockRequest::kWait);
  EXPECT_EQ(error, 0) << "lock " << path.string();
  if (error) Release();
}

void HeldLock::Release() {
  if (!fd_.isOpen()) return;
  RealHost().Close(fd_);
  fd_ = platform::FileHandle();
}

}  // namespace test
