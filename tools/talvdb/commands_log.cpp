// talvdb commands of the logs and of interface-file access.
#include "databank/log.h"
#include "interface/log.h"
#include "interface/paths.h"
#include "interface/state.h"
#include "status/module.h"
#include "tools/talvdb/command.h"

namespace talvdb {
namespace {

// A swap name lies in the temporary folder that the set-up chooses. The
// system's own callers have always set up access by then; a run whose first
// command asks for a swap name must do so itself.
void EnsureInterfaceAccess() {
  const File::State& s = File::state();
  if (s.InterfaceTempDir.empty() && !s.InterfaceInitRunning) File::InitInterfaceAccess();
}

const Registrar kLogCommands{
    {"write-log", "NAME MESSAGE",
     "Appends a stamped line to a log; the name becomes the log's full path.", 2, 2,
     [](Args& a) {
       File::WriteLog(a[0], a[1]);
       return Result::None();
     }},
    {"reset-logs", "",
     "Resets the three logs as start-up does: the databank and interface logs keep one \".x\" "
     "copy, the STATUS log is deleted.",
     0, 0,
     [](Args&) {
       Data::ResetDatabankLog(true);
       File::ResetInterfaceLog(true);
       STATUS::ResetStatusLog(false);
       return Result::None();
     }},
    {"init-interface", "", "Sets up interface-file access and chooses its temporary directory.", 0,
     0,
     [](Args&) {
       File::InitInterfaceAccess();
       return Result::None();
     }},
    {"resolve-interface", "NAME",
     "Completes an interface-file name to its path; a bare name is completed in place.", 1, 1,
     [](Args& a) { return Result::Text(File::ResolveInterfacePath(a[0])); }},
    {"interface-swap-name", "NAME", "A free swap name in the temporary directory for a file.", 1, 1,
     [](Args& a) {
       EnsureInterfaceAccess();
       return Result::Text(File::InterfaceSwapName(a[0]));
     }},
};

}  // namespace
}  // namespace talvdb
