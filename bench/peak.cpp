// bench_peak RESULT PROGRAM ARG...: runs the program and writes its peak
// resident memory in bytes to the file RESULT. A child's peak as the kernel
// keeps it starts from the memory of the process it was forked from, so the
// benchmark, large after its rows, starts programs through this small one.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

extern char** environ;

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  if (posix_spawn(&pid, argv[2], &actions, nullptr, argv + 2, environ) != 0) return 3;
  int status = 0;
  struct rusage usage {};
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) return 4;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 5;
  FILE* result = std::fopen(argv[1], "w");
  if (!result) return 6;
  std::fprintf(result, "%ld\n", usage.ru_maxrss * 1024L);
  return std::fclose(result) == 0 ? 0 : 6;
}
