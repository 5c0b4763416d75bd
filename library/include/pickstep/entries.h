// Interface files: message queues between the family's programs. A sender
// appends an entry (a header line and its text), a receiver reads the first
// entry and then deletes it; any line beginning with "---" starts an entry.
// Every call takes the file's lock, and the deleter replaces the file in one
// step, so an entry written meanwhile is neither lost nor put ahead of older
// ones. Names complete as databank names do (store.h), in the interface
// files' own temporary folder.
//
//   pickstep::WriteEntry("Orders.ifc", pickstep::PrependSource("", "Apples=3"));
//   std::string entry = pickstep::ReadEntry("Orders.ifc");  // its lines, CR LF each
//   pickstep::TextPair parts = pickstep::ParseSource(pickstep::StripEntryText(entry));
//   pickstep::DeleteTopEntry("Orders.ifc");
#pragma once

#include <string>
#include <string_view>

#include "pickstep/export.h"
#include "pickstep/text.h"

namespace pickstep {

// Sets up interface-file access now (otherwise done by the first call).
PICKSTEP_API void InitInterfaceAccess();
// The full path an interface-file name stands for.
PICKSTEP_API std::string ResolveInterfacePath(std::string_view name);
// A free swap name in the temporary folder for an existing interface file.
PICKSTEP_API std::string InterfaceSwapName(std::string_view name);

// Appends a header line and the text; a blank text or name does nothing.
PICKSTEP_API void WriteEntry(std::string_view name, std::string_view text);
// The lines of the first entry, each followed by CR LF (lines in front of
// the first boundary included); empty for an empty file or a blank name.
PICKSTEP_API std::string ReadEntry(std::string_view name);
// Removes the first entry and anything in front of it.
PICKSTEP_API void DeleteTopEntry(std::string_view name);

// "SET SOURCE = " + source + CR LF + body; empty for a blank body. An empty
// source or "0.0.0.0" stands for this installation's local ID (registry.h).
PICKSTEP_API std::string PrependSource(std::string_view source, std::string_view body);
// The text without one leading and then one trailing CR LF, trimmed.
PICKSTEP_API std::string StripEntryText(std::string_view text);
// The source and the body of an entry text; a text without a source line
// has the local ID as its source and is the body unchanged.
PICKSTEP_API TextPair ParseSource(std::string_view text);

}  // namespace pickstep
