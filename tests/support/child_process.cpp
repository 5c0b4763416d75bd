/*
 * Forks a child that runs a callable and exits with its result, and waits for such a child; on
 * Windows both only report failure.
 */
#include "tests/support/child_process.h"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "app/modules.h"

namespace test {

#ifdef _WIN32
pid_t StartChild(const std::function<int()>&, bool) {
  ADD_FAILURE() << "no fork on Windows";
  return -1;
}

int WaitForChild(pid_t) {
  return -1;
}
#else

pid_t StartChild(const std::function<int()>& body, bool freshModules) {
  pid_t pid = fork();
  if (pid == 0) {
    if (freshModules) ResetAllModules();
    // This status is used when body throws, since no exception may leave the child. The child ends
    // through _exit, so no atexit handlers run in the copy.
    int status = 3;
    try {
      status = body();
    } catch (...) {
    }
    _exit(status);
  }
  return pid;
}

int WaitForChild(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

#endif

}  // namespace test
