// talvdb commands of the logs and of interface-file access.
#include "pickstep/byref.h"
#include "pickstep/entries.h"
#include "pickstep/logs.h"
#include "tools/talvdb/command.h"

namespace talvdb {
namespace {

// Holds the log commands and the interface-access commands. Those without arguments have the
// counts 0, 0 and an empty usage.
const Registrar kLogCommands{
    {"write-log", "NAME MESSAGE",
     "Appends a stamped line to a log; the name becomes the log's full path.", 2, 2,
     [](Args& a) {
       // Goes through byref, so the full path the help speaks of can reach the caller's a[0].
       pickstep::byref::WriteLog(a[0], a[1]);
       return Result::None();
     }},
    {"reset-logs", "",
     "Resets the three logs as start-up does: the databank and interface logs keep one \".x\" "
     "copy, the STATUS log is deleted.",
     0, 0,
     [](Args&) {
       // The three resets run one after another (databank, interface, then STATUS), in the order
       // the help lists them.
       pickstep::ResetDatabankLog();
       pickstep::ResetInterfaceLog();
       pickstep::ResetStatusLog();
       return Result::None();
     }},
    {"init-interface", "", "Sets up interface-file access and chooses its temporary directory.", 0,
     0,
     [](Args&) {
       // Nothing comes back; only the effect of the set-up remains.
       pickstep::InitInterfaceAccess();
       return Result::None();
     }},
    {"resolve-interface", "NAME",
     "Completes an interface-file name to its path; a bare name is completed in place.", 1, 1,
     [](Args& a) { return Result::Text(pickstep::byref::ResolveInterfacePath(a[0])); }},
    {"interface-swap-name", "NAME", "A free swap name in the temporary directory for a file.", 1, 1,
     [](Args& a) { return Result::Text(pickstep::InterfaceSwapName(a[0])); }},
};

}  // namespace
}  // namespace talvdb
