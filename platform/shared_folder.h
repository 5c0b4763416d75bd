// Folders that other users may write: a shared temporary folder such as
// /tmp, or a folder whose group or owner is someone else. Whoever may write
// there can put a name in the way of a file that this system is about to
// make or append to: a link to one of the user's own files, or a file of
// their own for the user to fill. So in such a folder this system follows
// no link at the last name, creates a file only where no name exists yet,
// and writes only into regular files of the user's own that have no second
// name. In the user's own folders links are followed as always.
#pragma once

#include <string>
#include <string_view>

#include "platform/env.h"

namespace platform {

// Whether a user other than this one may make or remove names in the folder
// at the host path (links followed), as the host's permissions say. A folder
// that cannot be looked at counts as shared; a missing one does not, as
// nothing can be made in it.
bool SharedFolder(const std::string& hostFolder);

// Whether the folder of the host file is shared.
bool InSharedFolder(const std::string& hostFile);

// Fails, naming action and path, unless file (a name in a shared folder,
// not followed) is a regular file of this user's own; with oneName, also
// when the file has a second name, through which a write would reach
// another file.
void RefuseForeign(const HostStat& file, std::string_view action, std::string_view path,
                   bool oneName);

// Looks at the name path itself (a Windows path; a link is not followed),
// when its folder is shared, and refuses it as RefuseForeign does; a missing
// name passes.
void RefuseForeignName(std::string_view path, std::string_view action);

}  // namespace platform
