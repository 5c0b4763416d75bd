#include "platform/launcher.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/codepage.h"
#include "platform/failure.h"
#include "platform/paths.h"

extern char** environ;

namespace platform {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view SkipBlanks(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  return s.substr(i);
}

// The arguments after the program name, by the backslash and quote rules.
std::vector<std::string> SplitArguments(std::string_view s) {
  std::vector<std::string> args;
  s = SkipBlanks(s);
  if (s.empty()) return args;
  std::string current;
  int quotes = 0;          // odd while inside quotes
  size_t backslashes = 0;  // backslashes just before the present character
  size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (IsBlank(c) && quotes == 0) {
      args.push_back(current);
      current.clear();
      backslashes = 0;
      while (i < s.size() && IsBlank(s[i])) ++i;
      if (i == s.size()) return args;
    } else if (c == '\\') {
      current += c;
      ++backslashes;
      ++i;
    } else if (c == '"') {
      if (backslashes % 2 == 0) {
        current.resize(current.size() - backslashes / 2);
        ++quotes;
      } else {
        current.resize(current.size() - backslashes / 2 - 1);
        current += '"';
      }
      ++i;
      backslashes = 0;
      // Further quotes in a row: every third one is a literal quote.
      while (i < s.size() && s[i] == '"') {
        if (++quotes == 3) {
          current += '"';
          quotes = 0;
        }
        ++i;
      }
      if (quotes == 2) quotes = 0;
    } else {
      current += c;
      backslashes = 0;
      ++i;
    }
  }
  args.push_back(current);
  return args;
}

bool IsRegularFile(const std::string& host) {
  struct stat st;
  return ::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool EndsWithExe(std::string_view name) {
  if (name.size() < 4) return false;
  std::string_view tail = name.substr(name.size() - 4);
  const char* exe = ".exe";
  for (size_t i = 0; i < 4; ++i) {
    char c = tail[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != exe[i]) return false;
  }
  return true;
}

// The host file of a program name, or empty when there is none.
std::string FindProgramFile(std::string_view program) {
  if (program.empty()) return "";
  std::string host = LocateHostPath(program);
  if (IsRegularFile(host)) return host;
  if (EndsWithExe(program)) {
    host = LocateHostPath(program.substr(0, program.size() - 4));
    if (IsRegularFile(host)) return host;
  }
  return "";
}

struct Program {
  std::string name;  // as the command text gives it
  std::string host;  // empty when no such file exists
  std::string_view rest;
};

Program FindProgram(std::string_view line) {
  Program p;
  if (!line.empty() && line.front() == '"') {
    size_t close = line.find('"', 1);
    p.name = std::string(
        line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    p.rest = close == std::string_view::npos ? std::string_view() : line.substr(close + 1);
    p.host = FindProgramFile(p.name);
    return p;
  }
  // Unquoted, the name may run past a space: the shortest prefix ending at a
  // blank (or the whole text) that names a program wins.
  for (size_t end = 1; end <= line.size(); ++end) {
    if (end < line.size() && !IsBlank(line[end])) continue;
    std::string candidate(line.substr(0, end));
    if (p.name.empty()) {
      p.name = candidate;
      p.rest = line.substr(end);
    }
    std::string host = FindProgramFile(candidate);
    if (!host.empty()) {
      p.name = candidate;
      p.rest = line.substr(end);
      p.host = host;
      break;
    }
  }
  return p;
}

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

std::vector<std::string> ChildEnvironment(int32_t windowState) {
  std::vector<std::string> env;
  std::string prefix = std::string(kWindowStateVariable) + "=";
  for (char** e = environ; e && *e; ++e)
    if (std::strncmp(*e, prefix.c_str(), prefix.size()) != 0) env.emplace_back(*e);
  env.push_back(prefix + std::to_string(windowState));
  return env;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& t : texts) pointers.push_back(t.data());
  pointers.push_back(nullptr);
  return pointers;
}

// In the started program, before exec: standard input, output and error
// become nul (the starter's output may be a caller's pipe, which the program
// would fill and hold open), and the program leads a session of its own, so
// a Ctrl-C on the starter's terminal does not reach it. The report pipe is
// moved out of the way of the three streams first. Async-signal-safe calls only.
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

// Starts host with argv and envp from a middle process that ends at once;
// only async-signal-safe calls happen after fork, so this is safe from a
// program with threads (the Qt window has some).
long Spawn(const Program& program, std::vector<std::string>& argv, std::vector<std::string>& env) {
  std::vector<char*> argvp = Pointers(argv);
  std::vector<char*> envp = Pointers(env);
  struct sigaction defaults = {};
  defaults.sa_handler = SIG_DFL;
  sigset_t none;
  sigemptyset(&none);

  int nul = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (nul < 0) FailErrno("start program", program.name, errno);
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    int error = errno;
    ::close(nul);
    FailErrno("start program", program.name, error);
  }
  pid_t middle = ::fork();
  if (middle < 0) {
    int error = errno;
    ::close(nul);
    ::close(fds[0]);
    ::close(fds[1]);
    FailErrno("start program", program.name, error);
  }
  if (middle == 0) {
    ::close(fds[0]);
    pid_t started = ::fork();
    if (started == 0) {
      DetachFromStarter(nul, fds[1]);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      ::sigaction(SIGPIPE, &defaults, nullptr);
      ::sigaction(SIGCHLD, &defaults, nullptr);
      ::execve(program.host.c_str(), argvp.data(), envp.data());
      WriteReport(fds[1], 'E', errno);
      ::_exit(127);
    }
    if (started < 0) {
      WriteReport(fds[1], 'E', errno);
      ::_exit(1);
    }
    WriteReport(fds[1], 'P', static_cast<int>(started));
    ::_exit(0);
  }
  ::close(nul);
  ::close(fds[1]);
  long pid = 0;
  int error = 0;
  Report r;
  for (;;) {
    ssize_t n = ::read(fds[0], &r, sizeof r);
    if (n < 0 && errno == EINTR) continue;
    if (n != static_cast<ssize_t>(sizeof r)) break;  // end: every writer has gone
    if (r.kind == 'P') pid = r.value;
    if (r.kind == 'E') error = r.value;
  }
  ::close(fds[0]);
  while (::waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
  }
  if (error != 0) FailErrno("start program", program.name, error);
  if (pid == 0) Fail("start program", program.name, "the program could not be started");
  return pid;
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view commandLine) {
  std::string_view line = SkipBlanks(commandLine);
  std::vector<std::string> words;
  if (line.empty()) return words;
  std::string_view rest;
  if (line.front() == '"') {
    size_t close = line.find('"', 1);
    words.emplace_back(
        line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    if (close != std::string_view::npos) rest = line.substr(close + 1);
  } else {
    size_t end = 0;
    while (end < line.size() && !IsBlank(line[end])) ++end;
    words.emplace_back(line.substr(0, end));
    rest = line.substr(end);
  }
  for (std::string& a : SplitArguments(rest)) words.push_back(std::move(a));
  return words;
}

long StartProgram(std::string_view commandLine, int32_t windowState) {
  std::string_view line = SkipBlanks(commandLine);
  if (line.empty()) Fail("start program", commandLine, "the command names no program");
  Program program = FindProgram(line);
  if (program.host.empty()) Fail("start program", program.name, "no such program");
  if (::access(program.host.c_str(), X_OK) != 0) FailErrno("start program", program.name, errno);
  std::vector<std::string> argv{program.host};
  for (const std::string& a : SplitArguments(program.rest)) argv.push_back(AnsiToUtf8(a));
  std::vector<std::string> env = ChildEnvironment(windowState);
  return Spawn(program, argv, env);
}

}  // namespace platform
