// talvdb commands of the databank store.
#include "pickstep/byref.h"
#include "pickstep/databank.h"
#include "pickstep/store.h"
#include "tools/talvdb/command.h"

namespace talvdb {
namespace {

// Each entry gives the name, the usage, a one-sentence help, the least and most argument counts,
// and then the action. Every lambda here reads only indexes below its least count, which equals
// its most.
const Registrar kDatabankCommands{
    {"resolve", "NAME", "Completes a databank name to its path.", 1, 1,
     [](Args& a) { return Result::Text(pickstep::ResolveDatabankPath(a[0])); }},
    {"key-of-line", "LINE", "The key of a databank line: the text before its first \"=\", trimmed.",
     1, 1, [](Args& a) { return Result::Text(pickstep::KeyOfLine(a[0])); }},
    {"value-of-line", "LINE",
     "The value of a databank line: the text after its first \"=\", trimmed.", 1, 1,
     [](Args& a) { return Result::Text(pickstep::ValueOfLine(a[0])); }},
    {"query", "DATABANK KEY", "The value of a key, trimmed; empty when absent.", 2, 2,
     [](Args& a) { return Result::Text(pickstep::Query(a[0], a[1])); }},
    {"count-series", "DATABANK PREFIX",
     "The first number n from 1 for which PREFIX followed by n has no value.", 2, 2,
     [](Args& a) { return Result::Number(pickstep::CountSeries(a[0], a[1])); }},
    {"set", "DATABANK KEY VALUE",
     "Writes a value; an empty value removes the key. A value written in place is padded with "
     "spaces to its room.",
     3, 3,
     [](Args& a) {
       // The byref form gets the elements of the caller's own argument vector, so any change it
       // makes to a text is seen after the command returns.
       pickstep::byref::Set(a[0], a[1], a[2]);
       return Result::None();
     }},
    {"remove-entry", "DATABANK KEY", "Removes every line of a key.", 2, 2,
     [](Args& a) {
       // A command with no value to report returns None.
       pickstep::RemoveEntry(a[0], a[1]);
       return Result::None();
     }},
    {"allocate-swap", "DATABANK",
     "The swap path for a databank, after waiting out another writer's swap file.", 1, 1,
     [](Args& a) { return Result::Text(pickstep::AllocateSwap(a[0])); }},
    {"clear-caches", "", "Empties every cache ring.", 0, 0,
     [](Args&) {
       // Clears every ring at once; forget, below, drops only the entries of one databank or key.
       pickstep::ClearCaches();
       return Result::None();
     }},
    {"forget", "TEXT",
     "Drops the cached entries of a databank or key; the text becomes its trimmed capitals.", 1, 1,
     [](Args& a) {
       // The byref form, so the trimmed capitals that the help names can reach the caller's a[0].
       pickstep::byref::ForgetCached(a[0]);
       return Result::None();
     }},
};

}  // namespace
}  // namespace talvdb
