// talvdb commands of interface-file entries: the queue operations on files
// and the source line of entry texts.
#include "pickstep/byref.h"
#include "pickstep/entries.h"
#include "tools/talvdb/command.h"

namespace talvdb {
namespace {

// Each command's least and most argument counts are equal, and each lambda reads only those
// indexes.
const Registrar kEntryCommands{
    {"write-entry", "NAME TEXT",
     "Appends an entry (header line and text) to an interface file; the name becomes the file's "
     "full path. A blank text writes nothing.",
     2, 2,
     [](Args& a) {
       // Goes through byref; the help says NAME becomes the file's full path, and the caller's
       // a[0] can then show it.
       pickstep::byref::WriteEntry(a[0], a[1]);
       return Result::None();
     }},
    {"read-entry", "NAME",
     "The first entry's lines of an interface file, each with CR LF; the name becomes the file's "
     "full path.",
     1, 1, [](Args& a) { return Result::Text(pickstep::byref::ReadEntry(a[0])); }},
    {"delete-top-entry", "NAME",
     "Removes the first entry of an interface file; the name becomes the file's full path.", 1, 1,
     [](Args& a) {
       // Uses the same byref path completion as write-entry and read-entry.
       pickstep::byref::DeleteTopEntry(a[0]);
       return Result::None();
     }},
    {"take-entries", "NAME COUNT",
     "Reads and removes the first COUNT entries of an interface file in one rewrite, as COUNT "
     "read-entry and delete-top-entry in turn would; each entry's lines as read-entry gives them.",
     2, 2,
     [](Args& a) {
       // ParseInt32 rejects text that is not a 32-bit whole number, such as "3x", before the sign
       // is looked at.
       const int32_t count = ParseInt32(a[1], "COUNT");
       // A negative count such as -1 stops here and never reaches the cast.
       if (count < 0) throw UsageError{"COUNT must not be negative: " + a[1]};
       // The sign check above keeps the cast from turning -1 into SIZE_MAX. Each returned text
       // holds one entry's lines.
       return Result::Texts(pickstep::TakeEntries(a[0], static_cast<size_t>(count)));
     }},
    {"take-all-entries", "NAME",
     "Reads and removes every entry of an interface file in one rewrite, leaving it empty.", 1, 1,
     [](Args& a) { return Result::Texts(pickstep::TakeAllEntries(a[0])); }},
    {"prepend-source", "SOURCE BODY",
     "\"SET SOURCE = \" SOURCE, CR LF and BODY; an empty source or 0.0.0.0 becomes the local ID.",
     2, 2, [](Args& a) { return Result::Text(pickstep::byref::PrependSource(a[0], a[1])); }},
    {"strip-entry-text", "TEXT",
     "The text trimmed, after one leading and one trailing CR LF are removed from it in place.", 1,
     1, [](Args& a) { return Result::Text(pickstep::byref::StripEntryText(a[0])); }},
    {"parse-source", "TEXT",
     "The source and the body of an entry text; a text without a source line has the local ID as "
     "its source.",
     1, 1, [](Args& a) { return Result::Pair(pickstep::ParseSource(a[0])); }},
};

}  // namespace
}  // namespace talvdb
