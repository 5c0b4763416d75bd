// The registry calls of the library (registry.h).
#include "pickstep/registry.h"
#include "status/application.h"
#include "status/compaction.h"
#include "status/hooks.h"
#include "status/information.h"
#include "status/location.h"
#include "status/registration.h"

namespace pickstep {

// Every call here passes its arguments unchanged to the STATUS module and returns its result, so
// behaviour and failures are those of that module.
void StatusInit() {
  STATUS::StatusInit();
}

void LocateStatusDatabank() {
  STATUS::LocateStatusDatabank();
}

void RegisterApplication(std::string_view app) {
  STATUS::RegisterApplication(app);
}

void UnregisterApplication(std::string_view app) {
  STATUS::UnregisterApplication(app);
}

void SetAppInfo(std::string_view app, std::string_view info, std::string_view value) {
  STATUS::SetAppInfo(app, info, value);
}

std::string GetAppInfo(std::string_view app, std::string_view info) {
  return STATUS::GetAppInfo(app, info);
}

std::string GetLocalID() {
  return STATUS::GetLocalID();
}

int32_t GetPulse() {
  return STATUS::GetPulse();
}

std::string GetRunTime(std::string_view app) {
  return STATUS::GetRunTime(app);
}

std::string GetRunDate(std::string_view app) {
  return STATUS::GetRunDate(app);
}

std::string GetRunPath(std::string_view app) {
  return STATUS::GetRunPath(app);
}

bool IsInstalled(std::string_view app) {
  return STATUS::IsInstalled(app);
}

bool IsRunning(std::string_view app) {
  return STATUS::IsRunning(app);
}

void RunApplication(std::string_view app, int32_t windowState) {
  STATUS::RunApplication(app, windowState);
}

// The event yield handler set below is what EnsureRunning calls while it waits, so a windowed
// program sets it before this call.
void EnsureRunning(std::string_view app, int32_t windowState) {
  STATUS::EnsureRunning(app, windowState);
}

CompactionResult CompactStatusDatabank() {
  return STATUS::CompactStatusDatabank();
}

// The handler is taken by value and moved on, so a caller's std::function is copied once at most;
// passing an empty one sends the warnings back to TakeWarnings.
void SetWarningHandler(WarningHandler handler) {
  STATUS::SetWarningHandler(std::move(handler));
}

// Moved on in the same way as the warning handler.
void SetEventYieldHandler(EventYieldHandler handler) {
  STATUS::SetEventYieldHandler(std::move(handler));
}

}  // namespace pickstep
