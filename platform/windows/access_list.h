// What a file's or folder's owner and access list let other accounts do:
// the Windows meaning of "another user may change this" for the trusted
// start (platform/trust.h). The accounts trusted besides the user are those
// that own the system anyway: SYSTEM, the administrators and the installer
// service (TrustedInstaller), which own Windows' own folders and Program Files.
#pragma once

#include <string>

#include "platform/host_error.h"

namespace platform::windows {

// Why other accounts could change the file or folder at path (a Windows
// path), or remove or replace the names in a folder; empty when none can.
std::string OthersMayChange(const std::wstring& path, bool folder);

// Makes a folder at path that only the user, SYSTEM and the administrators
// may enter, whatever the folder above it gives: an access list of its own,
// not inherited.
HostError MakeUsersOwnFolder(const std::wstring& path);

}  // namespace platform::windows
