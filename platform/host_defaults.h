// What the host layer learns from the host itself when the environment names
// nothing else: the running program's file, where drive letters lead, and the
// per-user folder of an installed copy. POSIX and Windows answer apart
// (platform/posix/, platform/windows/).
#pragma once

#include <string>

namespace platform {

// The host path of the running program's file; empty when the host cannot say.
std::string ExecutablePath();

// The folder holding one folder per drive letter when TALV_ROOT names none:
// ".talv" in the user's home on POSIX; empty on Windows, where drive letters
// are the host's own.
std::string DefaultDriveRoot();

// Whether a name can be given to another file while this process holds the
// file it names open.
bool RenamesOverOpenFiles();

}  // namespace platform
