// Only async-signal-safe calls happen after fork, so a start is safe from a
// program with threads (the Qt window has some).
#include "platform/posix/posix_spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

// What the processes of a start tell the caller through the report pipe.
struct Report {
  char kind;  // 'P': the program's process number, 'E': an errno
  int value;
};

void WriteReport(int fd, char kind, int value) {
  Report r{kind, value};
  ssize_t ignored = ::write(fd, &r, sizeof r);
  (void)ignored;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (std::string& t : texts) pointers.push_back(t.data());
  pointers.push_back(nullptr);
  return pointers;
}

// In the started program, before exec: standard input, output and error
// become nul (the starter's output may be a caller's pipe, which the program
// would fill and hold open), and the program leads a session of its own, so
// a Ctrl-C on the starter's terminal does not reach it. The report pipe is
// moved out of the way of the three streams first.
void DetachFromStarter(int nul, int& report) {
  if (report <= STDERR_FILENO) report = ::fcntl(report, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
    if (nul == stream)
      ::fcntl(stream, F_SETFD, 0);
    else
      ::dup2(nul, stream);
  }
  ::setsid();
}

// The started program's process, from its fork to its exec.
[[noreturn]] void BecomeProgram(const std::string& program, char* const* argv, char* const* env,
                                int nul, int report) {
  struct sigaction defaults = {};
  defaults.sa_handler = SIG_DFL;
  sigset_t none;
  sigemptyset(&none);
  DetachFromStarter(nul, report);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::sigaction(SIGPIPE, &defaults, nullptr);
  ::sigaction(SIGCHLD, &defaults, nullptr);
  ::execve(program.c_str(), argv, env);
  WriteReport(report, 'E', errno);
  ::_exit(127);
}

// The middle process: starts the program, reports its number and ends.
[[noreturn]] void StartAndEnd(const std::string& program, char* const* argv, char* const* env,
                              int nul, int report) {
  pid_t started = ::fork();
  if (started == 0) BecomeProgram(program, argv, env, nul, report);
  if (started < 0) {
    WriteReport(report, 'E', errno);
    ::_exit(1);
  }
  WriteReport(report, 'P', static_cast<int>(started));
  ::_exit(0);
}

// Reads the reports until every writer has gone; returns the host's reason.
int ReadReports(int fd, long& pid) {
  int error = 0;
  Report r;
  for (;;) {
    ssize_t n = ::read(fd, &r, sizeof r);
    if (n < 0 && errno == EINTR) continue;
    if (n != static_cast<ssize_t>(sizeof r)) break;
    if (r.kind == 'P') pid = r.value;
    if (r.kind == 'E') error = r.value;
  }
  return error == 0 && pid == 0 ? ECHILD : error;
}

}  // namespace

int SpawnDetached(const std::string& program, const std::vector<std::string>& argv,
                  const std::vector<std::string>& env, long& pid) {
  std::vector<std::string> argvCopy = argv, envCopy = env;
  std::vector<char*> argvp = Pointers(argvCopy);
  std::vector<char*> envp = Pointers(envCopy);
  pid = 0;
  int nul = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (nul < 0) return errno;
  int fds[2];
  pid_t middle = -1;
  int error = ::pipe2(fds, O_CLOEXEC) == 0 ? 0 : errno;
  if (!error && (middle = ::fork()) < 0) {
    error = errno;
    ::close(fds[0]);
    ::close(fds[1]);
  }
  if (middle == 0) {
    ::close(fds[0]);
    StartAndEnd(program, argvp.data(), envp.data(), nul, fds[1]);
  }
  ::close(nul);
  if (error) return error;
  ::close(fds[1]);
  error = ReadReports(fds[0], pid);
  ::close(fds[0]);
  while (::waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
  }
  return error;
}

}  // namespace platform
