// Whether a file is beyond the reach of other users, in the manner of
// OpenSSH's StrictModes. The STATUS databank names the programs that the
// registry starts on the user's behalf, so before one is started both the
// databank and the program must be the user's to trust: the file and every
// folder above it belong to the user or root, no other user may write the
// file, and none may make or remove names in any of those folders. A folder
// with the sticky bit (such as /tmp) is the one exception: there others
// cannot remove or replace a name that belongs to the user or root. Links
// are followed, and each is held to the same rules as a file.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Why the file at host (a host path) may not be trusted, naming what it is
// (such as "the STATUS databank") and the file or folder at fault in
// Windows form; empty when it may be trusted.
std::string DistrustOf(const std::string& host, std::string_view what);

}  // namespace platform
