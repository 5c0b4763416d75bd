// The places where the registry meets its surroundings, each replaceable: the
// warning about an oversized STATUS databank (the window shows a modal message
// box, other programs print it) and the yield to the window's event loop while
// EnsureRunning waits.
#pragma once

#include <functional>
#include <string>

namespace STATUS {

using WarningHandler = std::function<void(const std::string& title, const std::string& text)>;
// Replaces the warning; an empty handler restores the default, which writes
// the title and text to standard error and does not wait.
void SetWarningHandler(WarningHandler handler);
void ShowWarning(const std::string& title, const std::string& text);

using EventYieldHandler = std::function<void()>;
// Replaces the yield of EnsureRunning's wait, called over and over with a
// short sleep between calls; the default does nothing, so the wait only sleeps.
void SetEventYieldHandler(EventYieldHandler handler);
void YieldToEvents();

}  // namespace STATUS
