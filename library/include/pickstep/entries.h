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
//   for (const std::string& each : pickstep::TakeEntries("Orders.ifc", 100)) ...
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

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
// Reads and removes the first count entries (fewer when the file holds
// fewer) in one rewrite of the file: the texts, log lines and file that
// ReadEntry and DeleteTopEntry in turn, count times, give, at the cost of
// one deletion. A failure leaves all of them in the file.
// beforeRemoval, when given, sees the texts while they are still in the
// file (under its lock): a program that must not lose an entry keeps them
// there, and when it throws, they all stay in the file.
using BeforeRemoval = std::function<void(const std::vector<std::string>&)>;
PICKSTEP_API std::vector<std::string> TakeEntries(std::string_view name, size_t count,
                                                  const BeforeRemoval& beforeRemoval = {});
// Takes every entry in one rewrite, leaving the file empty.
PICKSTEP_API std::vector<std::string> TakeAllEntries(std::string_view name,
                                                     const BeforeRemoval& beforeRemoval = {});

// "SET SOURCE = " + source + CR LF + body; empty for a blank body. An empty
// source or "0.0.0.0" stands for this installation's local ID (registry.h).
PICKSTEP_API std::string PrependSource(std::string_view source, std::string_view body);
// The text without one leading and then one trailing CR LF, trimmed.
PICKSTEP_API std::string StripEntryText(std::string_view text);
// The source and the body of an entry text; a text without a source line
// has the local ID as its source and is the body unchanged.
PICKSTEP_API TextPair ParseSource(std::string_view text);

}  // namespace pickstep
