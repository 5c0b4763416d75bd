// talvdb commands of the STATUS registry. The oversized-STATUS warning goes to
// standard error here and nothing waits for an answer.
#include "pickstep/registry.h"
#include "tools/talvdb/command.h"

namespace talvdb {
namespace {

// Each entry gives the name, usage, help, least and most argument counts, then the handler. Run
// refuses a call whose count falls outside those bounds, so a handler can index Args up to its
// maximum without checking.
const Registrar kStatusCommands{
    {"status-init", "",
     "Locates the STATUS databank and checks its size, starting the maintenance program and "
     "waiting for the repair when it is too large.",
     0, 0,
     [](Args&) {
       // The help text says this can start the maintenance program and wait for its repair, so the
       // command may block for seconds before it answers.
       pickstep::StatusInit();
       // None prints nothing for a single command and answers "ok": null in a batch.
       return Result::None();
     }},
    {"register", "APP",
     "Registers an application as running, with the date, time and this program's path.", 1, 1,
     [](Args& a) {
       // The name is already in the databank's code page: a word with a character outside it was
       // refused before any handler ran.
       pickstep::RegisterApplication(a[0]);
       return Result::None();
     }},
    {"unregister", "APP", "Records that an application no longer runs.", 1, 1,
     [](Args& a) {
       pickstep::UnregisterApplication(a[0]);
       return Result::None();
     }},
    {"set-info", "APP INFO VALUE", "Records further information about an application.", 3, 3,
     [](Args& a) {
       // The arguments go through in the order the usage names them: APP, INFO, VALUE.
       pickstep::SetAppInfo(a[0], a[1], a[2]);
       return Result::None();
     }},
    {"get-info", "APP INFO", "Further information recorded about an application.", 2, 2,
     [](Args& a) { return Result::Text(pickstep::GetAppInfo(a[0], a[1])); }},
    {"local-id", "", "The installation's local ID; empty when none is recorded.", 0, 0,
     [](Args&) { return Result::Text(pickstep::GetLocalID()); }},
    {"pulse", "", "The installation's pulse; 1000 is recorded when it is missing or zero.", 0, 0,
     [](Args&) { return Result::Number(pickstep::GetPulse()); }},
    {"run-time", "APP", "The time of day of an application's last registration.", 1, 1,
     [](Args& a) { return Result::Text(pickstep::GetRunTime(a[0])); }},
    {"run-date", "APP", "The date of an application's last registration.", 1, 1,
     [](Args& a) { return Result::Text(pickstep::GetRunDate(a[0])); }},
    {"run-path", "APP", "The executable path an application registered.", 1, 1,
     [](Args& a) { return Result::Text(pickstep::GetRunPath(a[0])); }},
    {"is-installed", "APP", "Whether an application has a registered path.", 1, 1,
     [](Args& a) { return Result::Flag(pickstep::IsInstalled(a[0])); }},
    {"is-running", "APP", "Whether an application's running entry is Yes.", 1, 1,
     [](Args& a) { return Result::Flag(pickstep::IsRunning(a[0])); }},
    {"run", "APP STATE",
     "Starts an application from its registered path with a window state, without waiting.", 2, 2,
     [](Args& a) {
       // STATE is parsed before the call, so if parsing throws, nothing is started.
       pickstep::RunApplication(a[0], ParseInt32(a[1], "STATE"));
       return Result::None();
     }},
    {"ensure-running", "APP STATE",
     "Starts an application unless it runs, and waits until it has registered as running.", 2, 2,
     [](Args& a) {
       // Unlike run, this returns only once the application has registered as running, so a
       // batch's next line sees it running.
       pickstep::EnsureRunning(a[0], ParseInt32(a[1], "STATE"));
       return Result::None();
     }},
};

}  // namespace
}  // namespace talvdb
