// Where an installed copy keeps its files. The program's directory holds the
// logs, the example script and databanks named without a folder, but an
// installed program's own folder (/usr/bin) is not the user's to write. Such a
// copy works in a per-user folder under the XDG data home instead, made on
// first use and seeded from the package's share folder. The choice takes its
// folders as arguments, so tests can run it on scratch folders.
#pragma once

#include <string>

namespace platform {

// The per-user program directory: $XDG_DATA_HOME/pickstep, or
// ~/.local/share/pickstep when XDG_DATA_HOME is unset or not absolute (the
// home as HomeFolder in user.h gives it, which fails when there is none).
std::string UserProgramDirHost();

// The seed folder of a copy installed with its executable in exeDir:
// <exeDir>/../share/pickstep, written without "..".
std::string InstalledShareDirHost(const std::string& exeDir);

// True when this user may create files in folder.
bool FolderWritable(const std::string& folder);

// The program's directory for an executable in exeDir when no setting names
// one. That is exeDir itself, unless the user may not write there, exeDir
// belongs to an installed copy (it has no Default.txt, and shareDir has one),
// or exeDir is one of the host's program folders (/usr/bin, /bin, ...).
// Then it is userDir, made with its parents, and every file of shareDir that
// userDir lacks is copied in; files already there are never replaced. When
// userDir cannot be made, exeDir stays the program's directory.
std::string ChooseProgramDir(const std::string& exeDir, bool exeDirWritable,
                             const std::string& userDir, const std::string& shareDir);

}  // namespace platform
