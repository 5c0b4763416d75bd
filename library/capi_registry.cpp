// The C interface (capi.h): the STATUS registry, the logs and the interface
// files.
#include <string>

#include "library/capi_guard.h"
#include "pickstep/capi.h"
#include "pickstep/entries.h"
#include "pickstep/logs.h"
#include "pickstep/registry.h"

using capi::Give;
using capi::Guard;

extern "C" {

// Each entry point runs its C++ call inside Guard under its own name from __func__, so a thrown
// failure becomes the returned error code and pickstep_last_error names this function. The braced
// list hands Guard each pointer argument under its C name.
int pickstep_status_init(void) {
  return Guard(__func__, [] { pickstep::StatusInit(); });
}

int pickstep_locate_status_databank(void) {
  return Guard(__func__, [] { pickstep::LocateStatusDatabank(); });
}

int pickstep_register_application(const char* app) {
  return Guard(__func__, [&] { pickstep::RegisterApplication(app); }, {{"app", app}});
}

int pickstep_unregister_application(const char* app) {
  return Guard(__func__, [&] { pickstep::UnregisterApplication(app); }, {{"app", app}});
}

int pickstep_set_app_info(const char* app, const char* info, const char* value) {
  return Guard(__func__, [&] { pickstep::SetAppInfo(app, info, value); },
               {{"app", app}, {"info", info}, {"value", value}});
}

// The result is stored through value only after GetAppInfo and Give have both returned, so a throw
// leaves *value as the caller set it, as capi.h promises. Give makes the copy that the caller
// releases with pickstep_free.
int pickstep_get_app_info(const char* app, const char* info, char** value) {
  return Guard(__func__, [&] { *value = Give(pickstep::GetAppInfo(app, info)); },
               {{"app", app}, {"info", info}, {"value", value}});
}

int pickstep_get_local_id(char** id) {
  return Guard(__func__, [&] { *id = Give(pickstep::GetLocalID()); }, {{"id", id}});
}

// The pulse is written as a plain int32_t, so nothing is given that the caller must free.
int pickstep_get_pulse(int32_t* pulse) {
  return Guard(__func__, [&] { *pulse = pickstep::GetPulse(); }, {{"pulse", pulse}});
}

int pickstep_get_run_time(const char* app, char** time) {
  return Guard(__func__, [&] { *time = Give(pickstep::GetRunTime(app)); },
               {{"app", app}, {"time", time}});
}

int pickstep_get_run_date(const char* app, char** date) {
  return Guard(__func__, [&] { *date = Give(pickstep::GetRunDate(app)); },
               {{"app", app}, {"date", date}});
}

int pickstep_get_run_path(const char* app, char** path) {
  return Guard(__func__, [&] { *path = Give(pickstep::GetRunPath(app)); },
               {{"app", app}, {"path", path}});
}

// The C89 header has no bool, so the answer is written as 1 or 0.
int pickstep_is_installed(const char* app, int* installed) {
  return Guard(__func__, [&] { *installed = pickstep::IsInstalled(app) ? 1 : 0; },
               {{"app", app}, {"installed", installed}});
}

int pickstep_is_running(const char* app, int* running) {
  return Guard(__func__, [&] { *running = pickstep::IsRunning(app) ? 1 : 0; },
               {{"app", app}, {"running", running}});
}

// window_state is a plain integer, not a pointer, so only app appears in the named arguments.
int pickstep_run_application(const char* app, int32_t window_state) {
  return Guard(__func__, [&] { pickstep::RunApplication(app, window_state); }, {{"app", app}});
}

int pickstep_ensure_running(const char* app, int32_t window_state) {
  return Guard(__func__, [&] { pickstep::EnsureRunning(app, window_state); }, {{"app", app}});
}

int pickstep_compact_status_databank(struct pickstep_compaction* result) {
  return Guard(__func__,
               [&] {
                 // The struct is filled in one assignment after CompactStatusDatabank returns, so
                 // a failure leaves *result untouched; rebuilt becomes 1 or 0 for C.
                 pickstep::CompactionResult done = pickstep::CompactStatusDatabank();
                 *result = {done.before, done.after, done.rebuilt ? 1 : 0};
               },
               {{"result", result}});
}

// handler and data stay out of the named arguments because a NULL handler is allowed: it clears
// the handler, so warnings are kept for pickstep_take_warnings.
int pickstep_set_warning_handler(pickstep_warning_handler handler, void* data) {
  return Guard(__func__, [&] {
    // Returning the void call ends the lambda here, so an empty function is installed instead of a
    // wrapper around a NULL pointer.
    if (!handler) return pickstep::SetWarningHandler({});
    // handler and data are copied into the stored function because this call's parameters end with
    // it. title and text are valid as C strings only during the handler call.
    pickstep::SetWarningHandler([handler, data](const std::string& title, const std::string& text) {
      handler(title.c_str(), text.c_str(), data);
    });
  });
}

int pickstep_set_event_yield_handler(pickstep_event_yield_handler handler, void* data) {
  return Guard(__func__, [&] {
    // As with the warning handler, NULL installs an empty function, and the copies of handler and
    // data outlive this call.
    if (!handler) return pickstep::SetEventYieldHandler({});
    pickstep::SetEventYieldHandler([handler, data] { handler(data); });
  });
}

// Any nonzero int turns logging on, as C truth does.
int pickstep_set_logging(int on) {
  return Guard(__func__, [&] { pickstep::SetLogging(on != 0); });
}

int pickstep_reset_databank_log(void) {
  return Guard(__func__, [] { pickstep::ResetDatabankLog(); });
}

int pickstep_reset_interface_log(void) {
  return Guard(__func__, [] { pickstep::ResetInterfaceLog(); });
}

int pickstep_reset_status_log(void) {
  return Guard(__func__, [] { pickstep::ResetStatusLog(); });
}

// A failed log write comes back as an error code rather than being dropped.
int pickstep_write_log(const char* name, const char* message) {
  return Guard(__func__, [&] { pickstep::WriteLog(name, message); },
               {{"name", name}, {"message", message}});
}

int pickstep_write_status_log(const char* message) {
  return Guard(__func__, [&] { pickstep::WriteStatusLog(message); }, {{"message", message}});
}

int pickstep_init_interface_access(void) {
  return Guard(__func__, [] { pickstep::InitInterfaceAccess(); });
}

int pickstep_resolve_interface_path(const char* name, char** path) {
  return Guard(__func__, [&] { *path = Give(pickstep::ResolveInterfacePath(name)); },
               {{"name", name}, {"path", path}});
}

int pickstep_interface_swap_name(const char* name, char** swap) {
  return Guard(__func__, [&] { *swap = Give(pickstep::InterfaceSwapName(name)); },
               {{"name", name}, {"swap", swap}});
}

int pickstep_write_entry(const char* name, const char* text) {
  return Guard(__func__, [&] { pickstep::WriteEntry(name, text); },
               {{"name", name}, {"text", text}});
}

// A missing interface file is PICKSTEP_NOT_FOUND, and *text then keeps the caller's value.
int pickstep_read_entry(const char* name, char** text) {
  return Guard(__func__, [&] { *text = Give(pickstep::ReadEntry(name)); },
               {{"name", name}, {"text", text}});
}

int pickstep_delete_top_entry(const char* name) {
  return Guard(__func__, [&] { pickstep::DeleteTopEntry(name); }, {{"name", name}});
}

int pickstep_prepend_source(const char* source, const char* body, char** text) {
  return Guard(__func__, [&] { *text = Give(pickstep::PrependSource(source, body)); },
               {{"source", source}, {"body", body}, {"text", text}});
}

int pickstep_strip_entry_text(const char* text, char** stripped) {
  return Guard(__func__, [&] { *stripped = Give(pickstep::StripEntryText(text)); },
               {{"text", text}, {"stripped", stripped}});
}

// GivePair sets both texts or neither, so after a failure the caller has nothing to release.
int pickstep_parse_source(const char* text, char** source, char** body) {
  return Guard(__func__, [&] { capi::GivePair(pickstep::ParseSource(text), source, body); },
               {{"text", text}, {"source", source}, {"body", body}});
}

}  // extern "C"
