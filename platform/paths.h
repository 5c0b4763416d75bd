// The system names files with Windows path texts (C:\FileLoc, \cfg.txt,
// sub\x); this maps them onto host files. Drive Z: is the host root, any other
// drive X: is the folder "x" under the drive root. Both "\" and "/" separate
// folders. A name without a drive is relative to the working directory. An
// existing file or folder whose name differs only in letter case is used when
// the exact name does not exist, as on Windows.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The host path for a Windows path text, by text rules alone (no look at the
// file system, so letter case is kept as given).
std::string HostPathOf(std::string_view windowsPath);

// The Windows form of a host path: under a drive folder it gets that drive
// letter, anywhere else Z:. A relative host path is taken from the working
// directory.
std::string WindowsFormOf(std::string_view hostPath);

// The host path to use for a Windows path text: the exact path when it
// exists, otherwise each existing component matched without regard to letter
// case; components that do not exist keep the case given.
std::string LocateHostPath(std::string_view windowsPath);

// The full Windows form of a path text, as the file system spells the parts
// that exist.
std::string FullPath(std::string_view windowsPath);

// Creates the drive root and the drive's folder when the path lies on a drive
// other than Z:. Other missing folders are not created, as on Windows.
void EnsureDriveFolder(std::string_view windowsPath);

// The host path of the file that host names after its links are followed
// (a link in the last name, and in each name a link leads to); the file itself
// need not exist. A chain of links that never ends is a failure naming path.
std::string FollowLinks(const std::string& host, std::string_view path);

// The folder of a host path.
std::string HostFolderOf(const std::string& host);

// The working directory in Windows form.
std::string WorkingDirectory();

}  // namespace platform
