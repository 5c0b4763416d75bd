// The places where the registry meets its surroundings, each replaceable: the
// warnings for the user, about an oversized STATUS databank or a program not
// started (the window shows a modal message box, the terminal a page, other
// programs take them with the kept warnings) and the yield to the window's event loop while
// EnsureRunning waits.
#pragma once

#include <functional>
#include <string>

namespace STATUS {

using WarningHandler = std::function<void(const std::string& title, const std::string& text)>;
// Replaces the warning; an empty handler restores the default, which keeps
// "title: text" on one line among the warnings (platform/warnings.h) and
// does not wait. Nothing is written to standard error.
void SetWarningHandler(WarningHandler handler);
void ShowWarning(const std::string& title, const std::string& text);

using EventYieldHandler = std::function<void()>;
// Replaces the yield of EnsureRunning's wait, called over and over with a
// short sleep between calls; the default does nothing, so the wait only sleeps.
void SetEventYieldHandler(EventYieldHandler handler);
void YieldToEvents();

}  // namespace STATUS
