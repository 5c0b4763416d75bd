// Starting a program that the STATUS databank names only when the user can
// trust it to be theirs to run (platform/trust.h): a registry that another
// user may write, or a program that another user may change, would let them
// run anything as this user. When the check fails nothing is started; the
// reason goes to STATUS.log and to the user, and the start fails as one
// whose program cannot be started, so the caller goes on as it would then.
#pragma once

#include <cstdint>
#include <string_view>

namespace STATUS {

// Starts command, the registered path of app, with the window state, after
// checking the STATUS databank and the program. The user hears of a refusal
// through ShowWarning (the window's message box; a kept warning elsewhere).
void StartTrustedProgram(std::string_view app, std::string_view command, int32_t windowState);

}  // namespace STATUS
