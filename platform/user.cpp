#include "platform/user.h"

#include <cstdlib>

#include "platform/env.h"
#include "platform/failure.h"
#include "platform/state.h"

namespace platform {

uint32_t UserId() {
  return CurrentEnv().UserId();
}

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  const uint32_t user = UserId();
  UserEntry entry;
  const HostError error = CurrentEnv().LookUpUser(user, entry);
  if (!error && !entry.home.empty() && entry.home.front() == '/') return entry.home;
  const std::string who = "user " + std::to_string(user);
  if (error && error != HostError::kNotFound)
    Fail("find the home folder", "",
         "HOME is not set and the password database could not be read (" + ReasonOf(error) + ")");
  Fail("find the home folder", "",
       "HOME is not set and the password database names no home folder for " + who +
           "; set HOME (or TALV_ROOT and TALV_PROGRAM_DIR) to folders of your own");
}

std::string UserName(uint32_t user) {
  UserEntry entry;
  if (!CurrentEnv().LookUpUser(user, entry) && !entry.name.empty())
    return entry.name + " (" + std::to_string(user) + ")";
  return std::to_string(user);
}

bool IsPrivateGroup(uint32_t group) {
  Env& env = CurrentEnv();
  const uint64_t key = (static_cast<uint64_t>(env.UserId()) << 32) | group;
  auto& known = state().privateGroups;
  if (auto it = known.find(key); it != known.end()) return it->second;
  UserEntry user;
  GroupEntry entry;
  bool isPrivate = !env.LookUpUser(env.UserId(), user) && user.group == group &&
                   !env.LookUpGroup(group, entry) && entry.name == user.name;
  if (isPrivate)
    for (const std::string& member : entry.members) isPrivate = isPrivate && member == user.name;
  known[key] = isPrivate;
  return isPrivate;
}

uint32_t CreationMask() {
  return CurrentEnv().CreationMask();
}

}  // namespace platform
