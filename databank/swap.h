// Swap files. A databank that is rebuilt as a whole keeps its former content
// in a swap file in the temporary directory while the new file is written.
// The swap name depends on the databank's name alone (its last folder name and
// its file name), so every program of the family that rebuilds the same
// databank uses the same swap name, and an existing swap file tells the others
// that a rebuild is under way: AllocateSwap waits until it is gone.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace Data {

// The swap path for a databank name, by the naming rule alone.
std::string SwapName(std::string_view databank);
// The swap path, after waiting while another writer's swap file of that name
// exists; the wait looks again every few milliseconds and logs a waiting
// line about once a second. This system's own swap files say whether their
// writer lives (platform/claim_file.h): one left by a writer that has ended
// is removed at once, one whose writer lives is waited for until it is gone.
// A peer's swap file in place for more than seven seconds is taken to be
// left behind by a writer that died. It may hold the only whole copy of a
// databank, so it is moved aside to a recovery file in the temporary
// directory (in this user's own folder there, when other users may write the
// temporary directory: platform/private_folder.h), named after it and the
// time; only when the file has another name as well is the swap name simply
// removed. Where other users may write, another user's swap file, or a link,
// is theirs: it is neither moved nor removed, and the call fails, naming it.
std::string AllocateSwap(std::string_view databank);
// The two halves of AllocateSwap, for a rewrite that stands for several
// writes and logs their lines once it is done: the wait, and the log line.
std::string WaitForSwap(std::string_view databank);
void LogSwapAllocated(std::string_view databank, const std::string& swap);

// For a rewrite (rewrite.h): the swap path already allocated, and then, when
// another writer took it first, the path AllocateSwap gives again.
std::function<std::string()> SwapNamerFrom(std::string allocated, std::string_view databank);

constexpr double kSwapTimeoutSeconds = 7.0;
constexpr double kSwapPollSeconds = 0.01;

}  // namespace Data
