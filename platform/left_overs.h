// Files that writers of this system leave behind when they die half way: the
// staged files beside the files they were replacing, and swap files in the
// temporary folder. Each is locked by its writer for as long as it lives, and
// the host drops a lock with its process, so an unlocked one is known to be
// left behind and is removed under its lock, which no live writer can hold.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The suffix of a staged file's name: "<file>.<process>[-<n>].new".
inline constexpr std::string_view kStagedSuffix = ".new";

// The writer's process number in a staged file's name, or 0 when name is no
// staged name of the file named file.
long StagedOwner(std::string_view name, std::string_view file);

// Whether the host folder is due for another search for left-over files; a
// process searches a folder at most once a minute, as a search lists it.
bool DueForReclaim(const std::string& hostFolder);

// Removes the regular file at host (a link is not followed) when its lock is
// free; false when it is in use, gone, or could not be removed.
bool RemoveIfUnlocked(const std::string& host);

// Removes the staged files beside hostTarget whose writers have ended.
void ReclaimStagedFiles(const std::string& hostTarget);

}  // namespace platform
