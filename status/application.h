// Whether an application of the family is installed and running, read from
// its registry entries, and starting it from its registered path. The running
// entry is written by the application itself, a separate process, so
// EnsureRunning waits for it, yielding to the window's event loop, and gives
// up after a bound (see wait_bounds.h) instead of waiting for ever.
#pragma once

#include <cstdint>
#include <string_view>

namespace STATUS {

// The path entry, trimmed, is not empty.
bool IsInstalled(std::string_view app);
// The running entry, trimmed and in capitals, is "YES".
bool IsRunning(std::string_view app);
// Starts the registered path as a command line, without waiting for it; a
// command that names no program that can be started fails, as does one that
// the user cannot trust to be theirs to run (trusted_start.h).
void RunApplication(std::string_view app, int32_t windowState);
// Starts the application unless it runs, and waits until it has registered
// itself as running.
void EnsureRunning(std::string_view app, int32_t windowState);

// How long each yield of EnsureRunning's wait sleeps.
inline constexpr double kYieldPauseSeconds = 0.05;

}  // namespace STATUS
