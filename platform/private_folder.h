// This user's own folder inside a temporary folder that other users may
// write. Most names in the temporary folder are shared with the family's
// programs (the swap names that a peer waits on), so they stay there,
// guarded by the rules of shared_folder.h. Files whose names nobody else
// needs go into a subfolder of the user's own instead, where no other user
// can plant a name or read the file: the STATUS databank's default place
// (recorded in C:\FileLoc, where this user's programs look it up) and the
// copies kept of swap files that timed out.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The folder (a Windows path) for this user's own files in folder: folder
// itself when no other user may write there, else its subfolder
// "talv-<user id>", made with mode 0700 when missing. Fails, naming the
// subfolder and what to do, unless it is a folder (not a link) of this
// user's own that no other user may enter.
std::string PrivateFolderIn(std::string_view folder);

// When path lies directly in such a subfolder of a folder that other users
// may write, makes or checks the subfolder as PrivateFolderIn does: a start
// that finds its recorded STATUS databank there gets the folder back after
// the temporary folder was cleared, or fails clearly when another user has
// taken its name meanwhile.
void KeepPrivateFolderOf(std::string_view path);

}  // namespace platform
