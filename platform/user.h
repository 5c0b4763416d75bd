// The user this process acts for, as the rules about other users' files need
// them: who the user is, where their home folder lies, and which groups are
// theirs alone. Everything comes from the Env, so tests can play any user.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The user this process acts for (its effective user id).
uint32_t UserId();

// The user's home folder (a host path): HOME when it is set, else the home
// that the password database gives the user. Fails when neither names one:
// a shared default such as /tmp would put the user's files where other
// users can plant theirs.
std::string HomeFolder();

// A user's name from the password database, or the number as text when it
// has none; for messages.
std::string UserName(uint32_t user);

// Whether group is a private group of this user: the user's primary group,
// named like the user, with no other member. Such a group gives nobody else
// a right, so group write permission in it is no one else's (Debian gives
// every user such a group, and a umask of 002 along with it).
bool IsPrivateGroup(uint32_t group);

// The permission bits that new files and folders are made without (umask).
uint32_t CreationMask();

}  // namespace platform
