// The STATUS registry: which of the family's applications run, where they are
// installed and what they record about themselves, kept in the STATUS
// databank that every program of the family shares. A program registers at
// start-up and unregisters when it ends; the registry can start another
// application and wait until it runs.
//
//   pickstep::RegisterApplication("Inventory");
//   pickstep::SetAppInfo("Inventory", "Author", "Quellbrook");
//   if (!pickstep::IsRunning("Pickstep")) pickstep::EnsureRunning("Pickstep", 1);
//   pickstep::UnregisterApplication("Inventory");
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "pickstep/export.h"

namespace pickstep {

// Finds the STATUS databank and checks its size (otherwise done by the first
// call); an oversized one starts the maintenance program vorrel.
PICKSTEP_API void StatusInit();
// Finds the STATUS databank without the size check: for the maintenance
// program, which the check would start once more.
PICKSTEP_API void LocateStatusDatabank();
// Records that app runs, when and from which executable (program.h's
// StartProgram gives its name), and reads the record back.
PICKSTEP_API void RegisterApplication(std::string_view app);
PICKSTEP_API void UnregisterApplication(std::string_view app);
PICKSTEP_API void SetAppInfo(std::string_view app, std::string_view info, std::string_view value);
PICKSTEP_API std::string GetAppInfo(std::string_view app, std::string_view info);
// The installation's local ID; empty when none is recorded.
PICKSTEP_API std::string GetLocalID();
// The installation's pulse; 1000 is recorded when it is missing or zero.
PICKSTEP_API int32_t GetPulse();
// The time, date and executable path of an application's last registration.
PICKSTEP_API std::string GetRunTime(std::string_view app);
PICKSTEP_API std::string GetRunDate(std::string_view app);
PICKSTEP_API std::string GetRunPath(std::string_view app);
// Whether an application has a registered path; whether it runs.
PICKSTEP_API bool IsInstalled(std::string_view app);
PICKSTEP_API bool IsRunning(std::string_view app);
// Starts an application from its registered path, without waiting for it;
// the window state (the Windows numbers: 0 hidden, 1 normal, ...) reaches it
// as TALV_WINDOW_STATE. A path the user cannot trust to be theirs to run is
// refused. EnsureRunning starts it unless it runs and waits, within a bound,
// until it has registered.
PICKSTEP_API void RunApplication(std::string_view app, int32_t windowState);
PICKSTEP_API void EnsureRunning(std::string_view app, int32_t windowState);

// Compacts the STATUS databank: each key once with its present value, no
// blank lines, no padding. The work of vorrel.
struct CompactionResult {
  uint64_t before = 0;  // bytes
  uint64_t after = 0;
  bool rebuilt = false;  // false when the file was compact already, or missing
};
PICKSTEP_API CompactionResult CompactStatusDatabank();

// The warnings for the user (an oversized STATUS databank, a registered
// program not trusted to start) go to the handler; without one, or after an
// empty handler, each is kept as "title: text" on one line for TakeWarnings
// (program.h), as the store's other warnings are. The library never writes
// to standard error.
using WarningHandler = std::function<void(const std::string& title, const std::string& text)>;
PICKSTEP_API void SetWarningHandler(WarningHandler handler);
// Called over and over while EnsureRunning waits, so a window stays alive.
using EventYieldHandler = std::function<void()>;
PICKSTEP_API void SetEventYieldHandler(EventYieldHandler handler);

}  // namespace pickstep
