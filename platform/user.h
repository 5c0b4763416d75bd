// The user this process acts for: who the user is and where their home
// folder lies. Everything comes from the Env, so tests can play any user.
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

}  // namespace platform
