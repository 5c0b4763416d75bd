// The real host on Windows: the host interface over Win32's wide calls. Open
// files are numbers in a table of handles (open_files.h) and failures are
// given as errno values (error_values.h), so the portable layer above stays
// as it is on POSIX. Files are opened sharing read, write and delete, so that
// no program of the family keeps another from reading, writing, renaming or
// removing a file. The questions of other users' rights are answered for
// the user alone (windows_user.cpp): every file is the user's, and no folder
// is shared with other users; the trusted start alone reads access lists.
#pragma once

#include "platform/env.h"

namespace platform::windows {

class WindowsEnv final : public Env {
 public:
  int Open(const std::string& path, unsigned flags, FileHandle& opened) override;
  int Close(FileHandle opened) override;
  int Read(FileHandle opened, char* data, size_t size, int64_t offset, size_t& done) override;
  int Write(FileHandle opened, const char* data, size_t size, int64_t offset,
            size_t& done) override;
  int Sync(FileHandle opened) override;
  int Truncate(FileHandle opened, uint64_t length) override;
  int StatOpen(FileHandle opened, HostStat& stat) override;
  int Revalidate(FileHandle opened) override;
  int StatPath(const std::string& path, bool followLinks, HostStat& stat) override;
  int Lock(FileHandle opened, LockRequest request) override;
  int SetModified(FileHandle opened, int64_t modifiedNs) override;
  int KeepAccess(FileHandle opened, const HostStat& former, bool narrow) override;

  int Rename(const std::string& from, const std::string& to, bool replace) override;
  int Link(const std::string& existing, const std::string& newName) override;
  int Remove(const std::string& path) override;
  int MakeFolder(const std::string& path, bool usersAlone) override;
  int ListFolder(const std::string& path, std::vector<std::string>& names) override;
  int ReadLink(const std::string& path, std::string& target) override;
  int FileSystemType(const std::string& path, int64_t& type) override;

  LocalTime Now() override;
  void Sleep(double seconds) override;
  int64_t StampClockNs() override;
  int64_t TimestampTickNs() override;

  int Spawn(const std::string& program, const std::vector<std::string>& argv,
            const std::vector<std::string>& env, long& pid) override;
  bool ProcessAlive(long pid) override;
  long ProcessId() override;
  std::string MachineName() override;

  uint32_t UserId() override;
  int UserHome(std::string& home) override;
  bool UsersOwn(const HostStat& stat) override;
  std::string OwnerOf(const HostStat& stat) override;
  bool OthersMayChangeNames(const std::string& path, const HostStat& stat) override;
  std::string NotPrivate(const HostStat& stat) override;
};

}  // namespace platform::windows
