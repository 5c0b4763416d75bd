// The places where the registry meets its surroundings, each replaceable: the
// warning about an oversized STATUS databank (the window shows a modal message
// box, other programs print it), the yield to the window's event loop while
// EnsureRunning waits, and a sync point just before each read of an entry
// that another program may be changing, where tests play that program.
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

enum class SyncPoint {
  kReadBack,     // RegisterApplication, before it reads its running entry back
  kEnsureCheck,  // EnsureRunning's wait, before each test of the running entry
  kRepairCheck,  // StatusInit's repair wait, before each check
};
using SyncPointHook = std::function<void(SyncPoint)>;
// Installs a hook for the sync points; empty (the default) does nothing.
void SetSyncPointHook(SyncPointHook hook);
void ReachSyncPoint(SyncPoint point);

}  // namespace STATUS
