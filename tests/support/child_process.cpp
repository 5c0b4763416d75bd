#include "tests/support/child_process.h"

#include <sys/wait.h>
#include <unistd.h>

#include "app/modules.h"

namespace test {

pid_t StartChild(const std::function<int()>& body, bool freshModules) {
  pid_t pid = fork();
  if (pid == 0) {
    if (freshModules) ResetAllModules();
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

}  // namespace test
