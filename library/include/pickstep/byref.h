// The calls that change their caller's texts, as the family's older programs
// make them: a value written in place comes back padded to its room, a name
// comes back as the full path it stood for, a source "0.0.0.0" as the local
// ID. New programs use the forms of databank.h, series.h, store.h, entries.h
// and logs.h, which take their texts by view and change nothing of theirs.
//
//   std::string value = "Blue";
//   pickstep::byref::Set("Sample.cfg", "Colour", value);  // value may be "Blue      "
#pragma once

#include <string>
#include <string_view>

#include "pickstep/export.h"

namespace pickstep::byref {

PICKSTEP_API void Set(std::string_view databank, std::string_view key, std::string& value);
PICKSTEP_API void AppendSerial(std::string_view databank, std::string_view prefix,
                               std::string& value);
// A backslash is added to directory when it lacks one.
PICKSTEP_API std::string FreeNumberedName(std::string& directory);
// text becomes its trimmed capitals.
PICKSTEP_API void ForgetCached(std::string& text);
// A name without ":" is completed in place to the program's directory, "\"
// and the name (ResolveInterfacePath leaves a name it has resolved before).
PICKSTEP_API std::string ResolveInterfacePath(std::string& name);
PICKSTEP_API void WriteEntry(std::string& name, std::string_view text);
PICKSTEP_API std::string ReadEntry(std::string& name);
PICKSTEP_API void DeleteTopEntry(std::string& name);
PICKSTEP_API void WriteLog(std::string& name, std::string_view message);
// An empty source or "0.0.0.0" is replaced by the local ID.
PICKSTEP_API std::string PrependSource(std::string& source, std::string_view body);
// text loses one leading and then one trailing CR LF (keeping its spaces);
// the result is also trimmed.
PICKSTEP_API std::string StripEntryText(std::string& text);

}  // namespace pickstep::byref
