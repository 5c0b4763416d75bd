// talvdb commands of the serial lists, the line access and a databank's life
// state.
#include "pickstep/byref.h"
#include "pickstep/databank.h"
#include "pickstep/series.h"
#include "pickstep/store.h"
#include "tools/talvdb/command.h"

namespace talvdb {
namespace {

// The serial commands work on a key series PREFIX1, PREFIX2 and so on. Each lambda reads only the
// argument indexes that its equal least and most counts allow.
const Registrar kSerialCommands{
    {"find-entry", "DATABANK TEXT",
     "The key of the last line whose value contains TEXT (trimmed, any letter case).", 2, 2,
     [](Args& a) { return Result::Text(pickstep::FindEntry(a[0], a[1])); }},
    {"find-serial", "DATABANK PREFIX VALUE",
     "The key of the last line whose key contains PREFIX and whose value is VALUE.", 3, 3,
     [](Args& a) { return Result::Text(pickstep::FindSerial(a[0], a[1], a[2])); }},
    {"find-serial-number", "DATABANK PREFIX VALUE",
     "The member number of the key that find-serial finds; 0 when none.", 3, 3,
     [](Args& a) { return Result::Number(pickstep::FindSerialNumber(a[0], a[1], a[2])); }},
    {"append-serial", "DATABANK PREFIX VALUE",
     "Writes VALUE as the next member of the series PREFIX1, PREFIX2, ...", 3, 3,
     [](Args& a) {
       // Goes through byref, so a change made to the DATABANK, PREFIX or VALUE text reaches the
       // caller's arguments.
       pickstep::byref::AppendSerial(a[0], a[1], a[2]);
       return Result::None();
     }},
    {"simple-add-serial", "DATABANK PREFIX VALUE NUMBER",
     "Writes VALUE as member NUMBER of the series, replacing any line of that key.", 4, 4,
     [](Args& a) {
       // NUMBER is parsed before SimpleAddSerial is called, so "abc" or "99999999999" throws
       // UsageError with nothing written. "3" writes member PREFIX3.
       pickstep::SimpleAddSerial(a[0], a[1], a[2], ParseInt32(a[3], "NUMBER"));
       return Result::None();
     }},
    {"remove-serial", "DATABANK PREFIX VALUE",
     "Removes the member holding VALUE; the last member takes its place.", 3, 3,
     [](Args& a) {
       // Removing member 2 of 5 leaves PREFIX2 holding what PREFIX5 held, and four members in all.
       pickstep::RemoveSerial(a[0], a[1], a[2]);
       return Result::None();
     }},
    {"remove-all-serials", "DATABANK PREFIX",
     "Removes every line whose key contains PREFIX, keeping all others unchanged.", 2, 2,
     [](Args& a) {
       // Keys are matched by containment, so the PREFIX X also removes keys such as AX1.
       pickstep::RemoveAllSerials(a[0], a[1]);
       return Result::None();
     }},
    {"line", "DATABANK N", "Key and value of line N; empty when it has no \"=\" or is missing.", 2,
     2,
     [](Args& a) {
       // N is parsed before the lookup, so a non-number throws UsageError. A missing line gives an
       // empty pair.
       return Result::Pair(pickstep::QueryByLineNumber(a[0], ParseInt32(a[1], "N")));
     }},
    {"line-count", "DATABANK", "The number of lines; an empty last line is not counted.", 1, 1,
     [](Args& a) { return Result::Number(pickstep::LineCount(a[0])); }},
    {"create", "DATABANK",
     "Creates a missing databank with its flag and stamp, or marks an existing one EXISTS!.", 1, 1,
     [](Args& a) {
       pickstep::CreateDatabank(a[0]);
       return Result::None();
     }},
    {"delete", "DATABANK",
     "Deletes a databank, or flags it DELETED! when its \"Unreal delete\" is YES.", 1, 1,
     [](Args& a) {
       // Whether the file goes or only its flag changes rests on the databank's own "Unreal
       // delete" line.
       pickstep::DeleteDatabank(a[0]);
       return Result::None();
     }},
    {"free-name", "DIR",
     "The first DIR\\n (n = 1, 2, ...) that names no file; DIR gets a closing backslash.", 1, 1,
     [](Args& a) { return Result::Text(pickstep::byref::FreeNumberedName(a[0])); }},
    {"number-after-letters", "TEXT",
     "The number after the leading letters of TEXT (Text12 gives 12); 0 when none.", 1, 1,
     [](Args& a) { return Result::Number(pickstep::NumberAfterLetters(a[0])); }},
};

}  // namespace
}  // namespace talvdb
