/*
 * Starts the FUSE test file system program as a child over a mount folder. The backing folder and
 * fault arguments go on its command line, and its standard error goes to a messages file named
 * after the mount folder. The constructor waits until the folder becomes a mount point, recording
 * a failure text when the child ends first or time runs out. Unmount, run by the destructor,
 * unmounts and then reaps the child, escalating to SIGTERM and SIGKILL. Unavailable names what
 * this host lacks.
 */
#include "tests/support/fault_fs.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto kMountWait = std::chrono::seconds(10);
constexpr auto kExitWait = std::chrono::seconds(5);

// Whether a folder is the root of a mount: it lies on another device than
// its parent.
bool IsMountPoint(const fs::path& folder) {
  struct stat own, parent;
  if (stat(folder.c_str(), &own) != 0) return false;
  if (stat(folder.parent_path().c_str(), &parent) != 0) return false;
  return own.st_dev != parent.st_dev;
}

bool ProgramOnPath(const std::string& name) {
  // Without PATH, only /usr/bin and /bin are searched.
  std::istringstream path(getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(path, folder, ':'))
    if (access((fs::path(folder) / name).c_str(), X_OK) == 0) return true;
  return false;
}

// Waits up to limit for the child to end; true when it has.
bool Reaped(pid_t pid, Clock::duration limit, int& status) {
  const auto deadline = Clock::now() + limit;
  // Polls every 10 ms without blocking; the do loop checks at least once even with a zero limit.
  do {
    if (waitpid(pid, &status, WNOHANG) == pid) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (Clock::now() < deadline);
  return false;
}

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::string FaultFs::Unavailable() {
#ifndef FAULTFS_PATH
  return "the test file system was not built: libfuse3 (pkg-config fuse3) was missing";
#else
  if (geteuid() != 0) return "mounting the test file system needs root's powers";
  const int fd = open("/dev/fuse", O_RDWR | O_CLOEXEC);
  if (fd < 0) return std::string("/dev/fuse cannot be opened: ") + std::strerror(errno);
  close(fd);
  if (!ProgramOnPath("fusermount3")) return "fusermount3 (Debian's fuse3) is not installed";
  return "";
#endif
}

FaultFs::FaultFs(const fs::path& backing, const fs::path& mountPoint,
                 const std::vector<std::string>& faults)
    : mountPoint_(mountPoint), messages_(mountPoint.string() + ".messages") {
#ifdef FAULTFS_PATH
  std::vector<std::string> args{FAULTFS_PATH, backing.string(), mountPoint.string()};
  args.insert(args.end(), faults.begin(), faults.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Taken before fork: if the parent has already died by the time the death signal is set, getppid
  // differs and the child quits instead of mounting.
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ == 0) {
    // The file system ends with the test, which then cannot unmount it.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(1);
    const int out = open(messages_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // When the messages file cannot be made, the child's errors go to the test's own standard
    // error.
    if (out >= 0) dup2(out, STDERR_FILENO);
    execv(argv[0], argv.data());
    _exit(127);
  }
  WaitUntilMounted();
#else
  (void)backing;
  (void)faults;
  failure_ = Unavailable();
#endif
}

void FaultFs::WaitUntilMounted() {
  const auto deadline = Clock::now() + kMountWait;
  while (Clock::now() < deadline) {
    if (IsMountPoint(mountPoint_)) {
      mounted_ = true;
      return;
    }
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // The child has already been reaped, so Unmount neither waits for it nor signals it.
      pid_ = -1;
      failure_ = "pickstep_faultfs ended: " + ReadAll(messages_);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // pid_ stays set here, so Unmount later waits for the child and signals it.
  failure_ = "not mounted after 10 s: " + ReadAll(messages_);
}

FaultFs::~FaultFs() {
  Unmount();
  std::error_code ignored;
  fs::remove(messages_, ignored);
}

void FaultFs::Unmount() {
  // A clean unmount ends the file system; one still in use is detached.
  if (IsMountPoint(mountPoint_) && umount2(mountPoint_.c_str(), 0) != 0)
    umount2(mountPoint_.c_str(), MNT_DETACH);
  // There is no child to reap: it ended while mounting or was never started.
  if (pid_ <= 0) return;
  int status = 0;
  // The child first gets 5 s to end on its own after the unmount, then 5 s after SIGTERM, before
  // SIGKILL and a blocking wait.
  if (Reaped(pid_, kExitWait, status)) return;
  kill(pid_, SIGTERM);
  if (Reaped(pid_, kExitWait, status)) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, &status, 0);
}

}  // namespace test
