/*
 * Defines StatusInit and the three registration operations with empty bodies that do nothing.
 */
#include "status/registry.h"

namespace STATUS {

void StatusInit() {}
void RegisterApplication(std::string_view) {}
void UnregisterApplication(std::string_view) {}
void SetAppInfo(std::string_view, std::string_view, std::string_view) {}

}  // namespace STATUS
