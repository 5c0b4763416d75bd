/*
 * Spawns this build's programs with posix_spawn and measures each one. RunChild times a child from
 * just before the spawn until wait4 has reaped it, so the figure includes the cost of starting the
 * process, and it takes the peak resident size from the rusage that wait4 fills in. SelfPath gives
 * the path a child needs to run this same program.
 */
#include "bench/child.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <stdexcept>

extern char** environ;

namespace bench {

ChildRun RunChild(const std::vector<std::string>& argv, const std::string& input) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  // posix_spawn takes a char* const array, so the const is cast away. The strings in argv live
  // through the call, and the array ends in the null pointer that exec requires.
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // With an empty input the child inherits this process's standard input.
  if (!input.empty())
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
  auto start = std::chrono::steady_clock::now();
  pid_t pid;
  // args[0] is used as a path, with no search of PATH. posix_spawn returns the error number
  // instead of setting errno.
  int error = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(error));
  int status = 0;
  struct rusage usage {};
  // A signal that interrupts the wait is retried, not reported as a failure.
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) throw std::runtime_error("cannot wait for " + argv[0]);
  }
  auto stop = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error(argv[0] + " failed with status " + std::to_string(status));
  // Linux gives ru_maxrss in kilobytes, so a value of 2048 becomes 2,097,152 bytes.
  return {std::chrono::duration<double>(stop - start).count(),
          static_cast<double>(usage.ru_maxrss) * 1024.0};
}

std::string SelfPath() {
  return std::filesystem::read_symlink("/proc/self/exe").string();
}

}  // namespace bench
