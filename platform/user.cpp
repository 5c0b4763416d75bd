/*
 * Answers who the user is and where their home lies. Both come from the Env, and a non-empty HOME
 * wins over the password database.
 */
#include "platform/user.h"

#include <cstdlib>

#include "platform/env.h"
#include "platform/failure.h"

namespace platform {

uint32_t UserId() {
  return CurrentEnv().UserId();
}

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  std::string home;
  const HostError error = CurrentEnv().UserHome(home);
  if (!error) return home;
  // A database that cannot be read and one with no entry fail with different texts.
  if (error != HostError::kNotFound)
    Fail("find the home folder", "",
         "HOME is not set and the password database could not be read (" + ReasonOf(error) + ")");
  Fail("find the home folder", "",
       "HOME is not set and the password database names no home folder for user " +
           std::to_string(UserId()) +
           "; set HOME (or TALV_ROOT and TALV_PROGRAM_DIR) to folders of your own");
}

}  // namespace platform
