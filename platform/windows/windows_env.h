// The real host on Windows: the host interface over Win32's wide calls. Open
// files are numbers in a table of handles (open_files.h) and failures are
// given in the host interface's codes (error_values.h), so the portable layer
// above stays as it is on POSIX. Files are opened sharing read, write and delete, so that
// no program of the family keeps another from reading, writing, renaming or
// removing a file. The questions of other users' rights are answered for
// the user alone (windows_user.cpp): every file is the user's, and no folder
// is shared with other users; the trusted start alone reads access lists.
#pragma once

#include "platform/env.h"

namespace platform::windows {

class WindowsEnv final : public Env {
 public:
  HostError Open(const std::string& path, unsigned flags, FileHandle& opened) override;
  HostError Close(FileHandle opened) override;
  HostError Read(FileHandle opened, char* data, size_t size, int64_t offset, size_t& done) override;
  HostError Write(FileHandle opened, const char* data, size_t size, int64_t offset,
                  size_t& done) override;
  HostError Sync(FileHandle opened) override;
  HostError Truncate(FileHandle opened, uint64_t length) override;
  HostError StatOpen(FileHandle opened, HostStat& stat) override;
  HostError Revalidate(FileHandle opened) override;
  HostError StatPath(const std::string& path, bool followLinks, HostStat& stat) override;
  HostError Lock(FileHandle opened, LockRequest request) override;
  HostError SetModified(FileHandle opened, int64_t modifiedNs) override;
  HostError KeepAccess(FileHandle opened, const HostStat& former, bool narrow) override;

  HostError Rename(const std::string& from, const std::string& to, bool replace) override;
  HostError Link(const std::string& existing, const std::string& newName) override;
  HostError Remove(const std::string& path) override;
  HostError MakeFolder(const std::string& path, bool usersAlone) override;
  HostError ListFolder(const std::string& path, std::vector<std::string>& names) override;
  HostError ReadLink(const std::string& path, std::string& target) override;
  HostError FileSystemType(const std::string& path, int64_t& type) override;

  LocalTime Now() override;
  void Sleep(double seconds) override;
  int64_t StampClockNs() override;
  int64_t TimestampTickNs() override;

  HostError Spawn(const std::string& program, const std::vector<std::string>& argv,
                  const std::vector<std::string>& env, long& pid) override;
  bool ProcessAlive(long pid) override;
  long ProcessId() override;
  std::string MachineName() override;

  uint32_t UserId() override;
  HostError UserHome(std::string& home) override;
  bool UsersOwn(const HostStat& stat) override;
  std::string OwnerOf(const HostStat& stat) override;
  bool OthersMayChangeNames(const std::string& path, const HostStat& stat) override;
  std::string NotPrivate(const HostStat& stat) override;
};

}  // namespace platform::windows
