// Child processes for tests that need real processes: writers that run at
// the same time as others, or that are killed in the middle of their work.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <functional>

// The children are forked: Windows has no fork, and a case that needs them
// says it is skipped there.
#ifdef _WIN32
#define SKIP_WITHOUT_FORK()                                                     \
  GTEST_SKIP() << "needs fork, not run on Windows: its processes start from a " \
                  "program file, not as a copy of the running one with its state"
#else
#define SKIP_WITHOUT_FORK() static_cast<void>(0)
#endif

namespace test {

// Runs body in a forked child, which exits with body's answer (3 when it
// throws). The child keeps this process's modules as they are, or starts
// with them as a new program has them when freshModules is set.
pid_t StartChild(const std::function<int()>& body, bool freshModules = false);

// Waits for a child: its exit status, or minus the signal that ended it.
int WaitForChild(pid_t pid);

}  // namespace test
