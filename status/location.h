// Finding the STATUS databank and guarding against an oversized one. The path
// comes from the location databank C:\FileLoc (key "STATUS") or defaults to
// the temporary directory (this user's own folder in it, when other users
// may write there: platform/private_folder.h), where it is then recorded. When the maintenance
// program is registered and the file has grown past the warning limit, the
// user is warned, the program is started and start-up waits for the repair;
// that wait gives up after a bound (see wait_bounds.h) instead of holding
// start-up for ever.
#pragma once

#include <cstdint>
#include <string>

namespace STATUS {

// A longer STATUS databank starts the repair; one of exactly this size passes.
inline constexpr uint64_t kWarningLimit = 30720;
// The repair wait asks whether the maintenance program still runs only once
// the file is shorter than this.
inline constexpr uint64_t kResumeLimit = 51200;
inline constexpr const char* kMaintenanceApp = "Vorrel";
inline constexpr int32_t kMinimizedNoFocus = 6;
inline constexpr const char* kWarningTitle = "TALV STATUS subsystem";

// The three paragraphs of the warning, with a blank line between them.
std::string WarningText();

// Sets StatusPath from C:\FileLoc, recording the default location there when
// it names none, and logs where it is. No size check: the maintenance program
// starts up this way, since the check would start it once more.
void LocateStatusDatabank();

// Locates the STATUS databank and runs the size check and repair.
void StatusInit();

// The length in bytes of the STATUS databank file; a missing file fails.
uint64_t StatusDatabankLength();

}  // namespace STATUS
