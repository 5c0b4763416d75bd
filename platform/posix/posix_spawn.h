// Starting a program on a POSIX host, for the real Env: from a middle process
// that ends at once, so the started program belongs to the system's init and
// never lingers as a zombie, with the null device for its standard streams
// and a session of its own.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Starts the program file with argv and env without waiting for it; pid is
// its process number. Returns 0 or the host's reason.
int SpawnDetached(const std::string& program, const std::vector<std::string>& argv,
                  const std::vector<std::string>& env, long& pid);

}  // namespace platform
