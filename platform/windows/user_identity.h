// The user this process acts for, as a number: the last part of the user's
// security identifier (its relative id, 1000 and up for local accounts),
// which tells the users of one machine apart as a POSIX user id does.
#pragma once

#include <cstdint>
#include <string>

namespace platform::windows {

uint32_t ThisUserId();
// The user's account name; empty when Windows cannot say.
std::string ThisUserName();

}  // namespace platform::windows
