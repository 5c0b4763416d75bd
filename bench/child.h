// Runs a program of this build as a child process and reports what the
// host measured of it: wall time from spawn to exit and peak resident
// memory (the kernel's high-water mark, which no sampling can miss).
#pragma once

#include <string>
#include <vector>

namespace bench {

struct ChildRun {
  double seconds = 0;
  double peakBytes = 0;
};

// Spawns argv (argv[0] a path) with standard output and error discarded and
// waits for it; a child that fails is a failure. input, when given, is the
// host file the child reads as its standard input.
ChildRun RunChild(const std::vector<std::string>& argv, const std::string& input = "");

// This program's own path, for children that run a peer in a fresh process.
std::string SelfPath();

}  // namespace bench
