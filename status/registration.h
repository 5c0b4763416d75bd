// An application's registration in the STATUS databank: its running entry,
// the date and time of its start and its executable's path, written when it
// starts and read back to be sure they landed (other programs write the same
// file at the same time); its running entry set to "No" when it ends; and
// further named information about it.
#pragma once

#include <string>
#include <string_view>

namespace STATUS {

// Writes the four entries of app and repeats them until its running entry
// reads back as "YES" (in any case, spaces ignored), pausing briefly between
// attempts; after the bound of wait_bounds.h it gives up and goes on.
void RegisterApplication(std::string_view app);
// Sets the running entry to "No"; the other entries stay.
void UnregisterApplication(std::string_view app);
// Writes app + " " + info.
void SetAppInfo(std::string_view app, std::string_view info, std::string_view value);

// The registered path of this program: what the program gave with
// SetLaunchCommand; else, for a script an interpreter runs, the interpreter
// and the script, each quoted ("Z:\usr\bin\python3.11" "/home/u/run.py");
// else its directory, "\", its file name without extension and ".EXE". An
// installed copy that keeps its files in a per-user folder registers its
// executable's own folder.
std::string ExecutablePath();

// The pause between two registration attempts.
inline constexpr double kRegisterRetryPauseSeconds = 0.2;

}  // namespace STATUS
