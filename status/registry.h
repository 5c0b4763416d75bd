// The STATUS registry: a databank shared by the family's programs in which
// each registers itself as running, with its path and the date and time of
// its start.
#pragma once

#include <string_view>

namespace STATUS {

void StatusInit();
void RegisterApplication(std::string_view app);
void UnregisterApplication(std::string_view app);
void SetAppInfo(std::string_view app, std::string_view info, std::string_view value);

}  // namespace STATUS
