// Files that writers of this system leave behind when they die half way: the
// staged files beside the files they were replacing, and swap files in the
// temporary folder. Each is locked by its writer for as long as it lives, and
// the host drops a lock with its process, so an unlocked one is known to be
// left behind and is removed under its lock, which no live writer can hold.
// On a network file system, where process numbers and this host's locks say
// nothing of other machines, a staged file counts as left behind only once
// its file system's clock shows it older than a lock file may be
// (network_lock.h), and second names of other writers are left alone.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The suffix of a staged file's name: "<file>.<process>[-<n>].new".
inline constexpr std::string_view kStagedSuffix = ".new";
// The suffix of the second name a transaction keeps of a file it may have to
// give its name back: "<file>.<process>.former" (former_file.h).
inline constexpr std::string_view kFormerSuffix = ".former";

// The writer's process number in a staged file's name, or in a former
// file's, or 0 when name is neither of the file named file.
long StagedOwner(std::string_view name, std::string_view file);

// Whether a search for left-over files (named by what it looks for: a
// file's staged files, a folder's swap files) is due again; a process makes
// each search at most once a minute, as a search lists a whole folder.
bool DueForReclaim(const std::string& search);

// Removes the regular file at host (a link is not followed) when its lock is
// free; false when it is in use, gone, or could not be removed.
bool RemoveIfUnlocked(const std::string& host);

// Removes the staged and former files beside hostTarget whose writers have
// ended.
void ReclaimStagedFiles(const std::string& hostTarget);
// Removes the staged file at host (a link is not followed), named name,
// when its writer has ended.
void ReclaimStagedFile(const std::string& host, std::string_view name, std::string_view file);

}  // namespace platform
