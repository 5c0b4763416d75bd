// The POSIX host's accounts and permission bits: who owns a file, whether
// a folder is open to other users, and which groups are the user's alone.
// Only the POSIX host reads owners and modes; the layers above ask it
// through the Env's questions (platform/env.h).
#pragma once

#include <cstdint>
#include <string>

#include "platform/env.h"

namespace platform::posix {

// A user's name from the password database and the number, or the number
// alone as text when it has none; for messages.
std::string UserName(uint32_t user);

// Whether group is a private group of this user: the user's primary group,
// named like the user, with no other member. Such a group gives nobody else
// a right, so group write permission in it is no one else's (Debian gives
// every user such a group, and a umask of 002 along with it).
bool IsPrivateGroup(uint32_t group);

// Whether a user other than this one may make or remove names in the folder
// that folder describes: others have write permission, or the group has it
// and is not the user's private group, or the folder belongs to someone
// other than the user and root.
bool OthersMayWrite(const HostStat& folder);

// The home folder that the password database gives user; 0, ENOENT when it
// has no entry or names no full path, or the database's reason.
int HomeOf(uint32_t user, std::string& home);

// The permission bits that new files and folders are made without (umask).
uint32_t CreationMask();

// Gives the open file, which replaces the file former describes, that file's
// owner, group and mode as far as this user may; when narrow, or when the
// file cannot stay another user's, its mode loses the bits of the umask.
int KeepAccess(int fd, const HostStat& former, bool narrow);

}  // namespace platform::posix
