/*
 * Runs a callable in a forked child, which gives up root for the given user and group when the
 * parent has root's powers. The child writes to a pipe a one-byte failure flag, then the answer or
 * the exception's text. It exits with 0, with 2 when it could not change identity, or with 3 when
 * a write failed. The parent polls for up to ten seconds, kills the child when that time runs out,
 * and reads the pipe only after the child has ended.
 */
#include "tests/support/ordinary_user.h"

#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <exception>

namespace test {

bool Root() {
  return geteuid() == 0;
}

Outcome RunAsOrdinaryUser(const std::function<std::string()>& operation) {
  // Without root, no switch is possible, so the child keeps the test's own identity.
  if (!Root()) return RunAsUser(::geteuid(), ::getegid(), operation);
  return RunAsUser(kOrdinaryUser, kOrdinaryUser, operation);
}

Outcome RunAsUser(unsigned user, unsigned group, const std::function<std::string()>& operation) {
  Outcome outcome;
  int pipe[2];
  if (::pipe(pipe) != 0) {
    outcome.crashed = true;
    return outcome;
  }
  const auto start = std::chrono::steady_clock::now();
  pid_t child = fork();
  if (child == 0) {
    ::close(pipe[0]);
    // Supplementary groups and the group are set before the user: after setuid the child no longer
    // has the power to change them.
    if (Root() && (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(user) != 0))
      _exit(2);
    std::string answer;
    char failed = 0;
    try {
      answer = operation();
    } catch (const std::exception& e) {
      failed = 1;
      answer = e.what();
    }
    if (::write(pipe[1], &failed, 1) != 1 ||
        ::write(pipe[1], answer.data(), answer.size()) != static_cast<ssize_t>(answer.size()))
      _exit(3);
    _exit(0);
  }
  ::close(pipe[1]);
  int status = 0;
  pid_t done = 0;
  // WNOHANG with a one-millisecond sleep lets the parent give up at ten seconds, where a blocking
  // wait would never return for a hung child.
  while ((done = waitpid(child, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
    usleep(1000);
  outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (done == 0) {
    ::kill(child, SIGKILL);
    waitpid(child, &status, 0);
    ::close(pipe[0]);
    outcome.hung = true;
    return outcome;
  }
  // Exit codes 2 and 3, as well as death by a signal, count as crashed.
  outcome.crashed = !WIFEXITED(status) || WEXITSTATUS(status) != 0;
  char failed = 0;
  // Without the flag byte, text stays empty and failed stays false. The loop ends at end of file,
  // because the parent's copy of the write end is closed.
  if (::read(pipe[0], &failed, 1) == 1) {
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipe[0], buffer, sizeof buffer)) > 0)
      outcome.text.append(buffer, static_cast<size_t>(n));
  }
  ::close(pipe[0]);
  outcome.failed = failed != 0;
  return outcome;
}

}  // namespace test
