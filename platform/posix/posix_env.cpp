// The real host: POSIX calls, retried where a signal interrupted them.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "platform/env.h"
#include "platform/posix/accounts.h"
#include "platform/posix/host_errors.h"
#include "platform/posix/posix_spawn.h"

namespace platform {
namespace {

// Repeats call while it returns a negative value with errno EINTR, so an interrupting signal is
// not taken for a failure; any other negative result becomes the translated errno.
template <class Call>
HostError Retrying(Call call) {
  int result;
  do {
    result = call();
  } while (result < 0 && errno == EINTR);
  return result < 0 ? ErrorOfErrno(errno) : HostError();
}

// The outcome of a call that returns 0 or -1 with errno.
HostError Outcome(int result) {
  return result == 0 ? HostError() : ErrorOfErrno(errno);
}

FileKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::kRegular;
  if (S_ISDIR(mode)) return FileKind::kFolder;
  if (S_ISLNK(mode)) return FileKind::kLink;
  if (S_ISFIFO(mode)) return FileKind::kFifo;
  if (S_ISSOCK(mode)) return FileKind::kSocket;
  if (S_ISCHR(mode)) return FileKind::kCharDevice;
  // Any mode not matched above counts as a block device, the last of the POSIX file types.
  return FileKind::kBlockDevice;
}

void Describe(const struct stat& st, HostStat& out) {
  out.kind = KindOf(st.st_mode);
  // Only the permission, set-id and sticky bits are kept; the type is carried by kind.
  out.mode = static_cast<uint32_t>(st.st_mode & 07777);
  out.owner = st.st_uid;
  out.group = st.st_gid;
  out.length = static_cast<uint64_t>(st.st_size);
  // Nanoseconds since the epoch: 3 s and 500 ns give 3'000'000'500.
  out.modifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  out.device = st.st_dev;
  out.inode = st.st_ino;
  out.links = st.st_nlink;
}

int OpenFlagsOf(unsigned flags) {
  // Each open is close-on-exec, so spawned programs inherit no descriptor, and never takes a
  // controlling terminal. It never waits: a FIFO opened for writing with no reader fails at once
  // with ENXIO (kNoReader).
  int host = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  const bool writing = (flags & (kOpenWrite | kOpenAppend)) != 0;
  // Read alone adds nothing, since O_RDONLY is 0 on Linux; write or append gives O_RDWR with read
  // and O_WRONLY without it.
  if (writing) host |= (flags & kOpenRead) ? O_RDWR : O_WRONLY;
  if (flags & kOpenAppend) host |= O_APPEND;
  if (flags & kOpenCreate) host |= O_CREAT;
  if (flags & kOpenExclusive) host |= O_EXCL;
  if (flags & kOpenNoFollow) host |= O_NOFOLLOW;
  if (flags & kOpenFolder) host |= O_DIRECTORY;
  return host;
}

// The descriptor that a handle of this host holds.
int Fd(FileHandle file) {
  return static_cast<int>(file.value());
}

class PosixEnv final : public Env {
 public:
  HostError Open(const std::string& path, unsigned flags, FileHandle& file) override {
    int fd = -1;
    const HostError error =
        Retrying([&] { return fd = ::open(path.c_str(), OpenFlagsOf(flags), 0666); });
    file = FileHandle(fd);
    return error;
  }

  HostError Close(FileHandle file) override {
    // Linux releases the descriptor even when close reports EINTR; it must
    // not be closed again.
    if (::close(Fd(file)) == 0 || errno == EINTR) return {};
    return ErrorOfErrno(errno);
  }

  HostError Read(FileHandle file, char* data, size_t size, int64_t offset, size_t& done) override {
    ssize_t n;
    HostError error = Retrying([&] {
      // A negative offset uses and moves the file position; zero or more reads at that offset and
      // leaves the position alone. Only the sign of n goes back to Retrying, which needs -1 before
      // it looks at errno.
      n = offset < 0 ? ::read(Fd(file), data, size) : ::pread(Fd(file), data, size, offset);
      return static_cast<int>(n < 0 ? -1 : 0);
    });
    done = error ? 0 : static_cast<size_t>(n);
    return error;
  }

  HostError Write(FileHandle file, const char* data, size_t size, int64_t offset,
                  size_t& done) override {
    ssize_t n;
    HostError error = Retrying([&] {
      n = offset < 0 ? ::write(Fd(file), data, size) : ::pwrite(Fd(file), data, size, offset);
      return static_cast<int>(n < 0 ? -1 : 0);
    });
    done = error ? 0 : static_cast<size_t>(n);
    return error;
  }

  HostError Sync(FileHandle file) override {
    return Retrying([&] { return ::fsync(Fd(file)); });
  }

  HostError Truncate(FileHandle file, uint64_t length) override {
    return Retrying([&] { return ::ftruncate(Fd(file), static_cast<off_t>(length)); });
  }

  HostError StatOpen(FileHandle file, HostStat& stat) override {
    struct stat st;
    if (::fstat(Fd(file), &st) != 0) return ErrorOfErrno(errno);
    Describe(st, stat);
    return {};
  }

  HostError Revalidate(FileHandle file) override {
    struct statx about;
    // AT_STATX_FORCE_SYNC makes a network file system fetch the size and modification time from
    // the server, refreshing cached attributes; the values read are dropped and only the error is
    // returned.
    return Retrying([&] {
      return ::statx(Fd(file), "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_SIZE | STATX_MTIME,
                     &about);
    });
  }

  HostError StatPath(const std::string& path, bool followLinks, HostStat& stat) override {
    struct stat st;
    // Without followLinks, lstat describes a link itself, which is how FollowLinks sees kLink.
    int result = followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    if (result != 0) {
      stat = HostStat{};
      return ErrorOfErrno(errno);
    }
    Describe(st, stat);
    return {};
  }

  HostError Lock(FileHandle file, LockRequest request) override {
    // kTry is an exclusive lock that does not wait, so a held lock fails at once as kWouldBlock;
    // any request other than release, try and shared waits for an exclusive lock.
    int operation = request == LockRequest::kRelease  ? LOCK_UN
                    : request == LockRequest::kTry    ? LOCK_EX | LOCK_NB
                    : request == LockRequest::kShared ? LOCK_SH
                                                      : LOCK_EX;
    return Retrying([&] { return ::flock(Fd(file), operation); });
  }

  HostError SetModified(FileHandle file, int64_t modifiedNs) override {
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;  // the access time stays
    // 1'500'000'000 ns splits into 1 s and 500'000'000 ns.
    times[1].tv_sec = static_cast<time_t>(modifiedNs / 1'000'000'000);
    times[1].tv_nsec = static_cast<long>(modifiedNs % 1'000'000'000);
    return Outcome(::futimens(Fd(file), times));
  }

  HostError KeepAccess(FileHandle file, const HostStat& former, bool narrow) override {
    return ErrorOfErrno(posix::KeepAccess(Fd(file), former, narrow));
  }

  HostError Rename(const std::string& from, const std::string& to, bool replace) override {
    if (replace) return Outcome(::rename(from.c_str(), to.c_str()));
    // RENAME_NOREPLACE fails with EEXIST when to exists, leaving no gap between a check and the
    // rename; ENOSYS, where renameat2 is missing, is reported as EINVAL (kInvalid) instead of
    // kNotSupported.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
    return ErrorOfErrno(errno == ENOSYS ? EINVAL : errno);
  }

  HostError Link(const std::string& existing, const std::string& newName) override {
    return Outcome(::link(existing.c_str(), newName.c_str()));
  }

  HostError Remove(const std::string& path) override { return Outcome(::unlink(path.c_str())); }

  HostError MakeFolder(const std::string& path, bool usersAlone) override {
    // usersAlone gives a folder that only its owner may use; otherwise the mode is 0777 less the
    // umask.
    return Outcome(::mkdir(path.c_str(), usersAlone ? 0700 : 0777));
  }

  HostError ListFolder(const std::string& path, std::vector<std::string>& names) override {
    names.clear();
    // An empty path means the root, since LocateHostPath passes an empty folder for a path's first
    // component.
    DIR* dir = ::opendir(path.empty() ? "/" : path.c_str());
    if (!dir) return ErrorOfErrno(errno);
    // readdir gives null both at the end and on failure; clearing errno first tells the two apart,
    // and errno is saved before closedir can change it.
    errno = 0;
    while (dirent* entry = ::readdir(dir)) {
      std::string_view name = entry->d_name;
      if (name != "." && name != "..") names.emplace_back(name);
    }
    const int error = errno;
    ::closedir(dir);
    return ErrorOfErrno(error);
  }

  HostError ReadLink(const std::string& path, std::string& target) override {
    char buffer[PATH_MAX];
    ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
    if (n < 0) return ErrorOfErrno(errno);
    // readlink does not report truncation, so a target that fills the whole buffer may have been
    // cut short and is refused as too long.
    if (static_cast<size_t>(n) == sizeof buffer) return ErrorOfErrno(ENAMETOOLONG);
    target.assign(buffer, static_cast<size_t>(n));
    return {};
  }

  HostError FileSystemType(const std::string& path, int64_t& type) override {
    struct statfs about;
    if (HostError error = Retrying([&] { return ::statfs(path.c_str(), &about); })) return error;
    type = static_cast<int64_t>(about.f_type);
    return {};
  }

  int64_t StampClockNs() override {
    // The kernel stamps file times from this clock (current_time()); the
    // fine clock may run ahead of it by more than a tick on a starved
    // machine, and a reading from it would then vouch for too much.
    struct timespec now;
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
  }

  int64_t TimestampTickNs() override {
    // File times are read from the coarse clock (current_time() in the
    // kernel), which moves once a tick.
    struct timespec tick;
    // Falls back to 10 ms when the resolution cannot be read.
    if (clock_getres(CLOCK_REALTIME_COARSE, &tick) != 0) return 10'000'000;
    return static_cast<int64_t>(tick.tv_sec) * 1'000'000'000 + tick.tv_nsec;
  }

  LocalTime Now() override {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm parts;
    localtime_r(&now.tv_sec, &parts);
    // tm_year counts from 1900 and tm_mon from 0; the fraction is the nanoseconds as seconds,
    // 250'000'000 giving 0.25.
    return {parts.tm_year + 1900,
            parts.tm_mon + 1,
            parts.tm_mday,
            parts.tm_hour,
            parts.tm_min,
            parts.tm_sec,
            static_cast<double>(now.tv_nsec) / 1e9};
  }

  void Sleep(double seconds) override {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  }

  HostError Spawn(const std::string& program, const std::vector<std::string>& argv,
                  const std::vector<std::string>& env, long& pid) override {
    return ErrorOfErrno(SpawnDetached(program, argv, env, pid));
  }

  bool ProcessAlive(long pid) override {
    // Signal 0 only checks: success, or EPERM for a process that exists but belongs to another
    // user, means alive. A pid of 0 or less would name process groups, so it is refused here.
    if (pid <= 0) return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
  }

  long ProcessId() override { return static_cast<long>(::getpid()); }

  std::string MachineName() override {
    char name[HOST_NAME_MAX + 1] = {};
    // The last byte stays NUL, so the name is terminated even when gethostname cuts it short
    // without one.
    if (::gethostname(name, sizeof name - 1) != 0) return "";
    return name;
  }

  uint32_t UserId() override { return static_cast<uint32_t>(::geteuid()); }

  HostError UserHome(std::string& home) override {
    return ErrorOfErrno(posix::HomeOf(UserId(), home));
  }

  bool UsersOwn(const HostStat& stat) override { return stat.owner == UserId(); }

  std::string OwnerOf(const HostStat& stat) override {
    return "user " + posix::UserName(stat.owner);
  }

  // The path is not looked at; the folder's owner and mode bits alone decide.
  bool OthersMayChangeNames(const std::string&, const HostStat& stat) override {
    return posix::OthersMayWrite(stat);
  }

  std::string NotPrivate(const HostStat& stat) override {
    // A folder of another user fails first, naming its owner; a folder of this user with no group
    // or other bits is private and gives an empty reason.
    if (stat.owner != UserId()) return "it belongs to " + OwnerOf(stat);
    if ((stat.mode & 077) == 0) return "";
    char mode[16];
    std::snprintf(mode, sizeof mode, "%04o", stat.mode);
    return std::string("other users may enter it (mode ") + mode + ")";
  }
};

}  // namespace

Env& Env::Default() {
  // Never destroyed: exit handlers and the destructors of other statics
  // (kept files, a window closing as the program ends) still reach the host.
  static PosixEnv* const env = new PosixEnv;
  return *env;
}

}  // namespace platform
