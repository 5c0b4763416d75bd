// Warnings: what went wrong without making an operation fail, such as a log
// line that could not be written after the data was, or a folder that could
// not be flushed after a file took its name, or a wait of the registry that
// gave up. They are kept until the program that runs the operations takes
// them: talvdb prints them to standard error or adds them to its batch
// answer, the window writes them to standard error. The store itself never
// writes to standard error: it is its host program's.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A program that never takes its warnings keeps at most this many: the
// newest, and a count of the ones dropped before them.
inline constexpr size_t kMaxKeptWarnings = 1000;

void Warn(std::string_view text);
// The warnings since the last call, oldest first; when some were dropped,
// a first line says how many.
std::vector<std::string> TakeWarnings();

}  // namespace platform
