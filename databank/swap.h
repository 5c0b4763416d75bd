// Swap files. A databank that is rebuilt as a whole keeps its former content
// in a swap file in the temporary directory while the new file is written.
// The swap name depends on the databank's name alone (its last folder name and
// its file name), so every program of the family that rebuilds the same
// databank uses the same swap name, and an existing swap file tells the others
// that a rebuild is under way: AllocateSwap waits until it is gone.
#pragma once

#include <string>
#include <string_view>

namespace Data {

// The swap path for a databank name, by the naming rule alone.
std::string SwapName(std::string_view databank);
// The swap path, after waiting while another writer's swap file of that name
// exists. A swap file left for more than seven seconds is taken to be left
// behind by a writer that died, and is moved aside to a recovery file.
std::string AllocateSwap(std::string_view databank);

constexpr double kSwapTimeoutSeconds = 7.0;
constexpr double kSwapPollSeconds = 0.01;

}  // namespace Data
