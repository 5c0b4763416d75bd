// How the store finds its files, and its lesser tools. A databank name with
// no ":" anywhere lies in the program's directory (program.h); a path that
// then begins with "\" gets the family's temporary folder in front. The first
// call of the store sets up its access and chooses that folder: the location
// databank C:\FileLoc's "Temporary path", else TALV, TEMP or TMP, else the
// program's directory. Drive letters are folders under TALV_ROOT (else
// ".talv" in the user's home): C:\FileLoc is TALV_ROOT/c/FileLoc.
//
//   std::string path = pickstep::ResolveDatabankPath("Sample.cfg");
//   pickstep::ClearCaches();  // after writing a databank behind the store's back
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pickstep/export.h"

namespace pickstep {

// Sets up databank access now (it is otherwise set up by the first call).
PICKSTEP_API void InitDatabankAccess();
// The path a databank name stands for.
PICKSTEP_API std::string ResolveDatabankPath(std::string_view name);
// The text before a line's first "=", trimmed; a line without "=" is a failure.
PICKSTEP_API std::string KeyOfLine(std::string_view line);
// The text after a line's first "=", trimmed; without "=", the whole line trimmed.
PICKSTEP_API std::string ValueOfLine(std::string_view line);

// The store answers from small caches while a file is unchanged (its time to
// the host's full resolution, length and identity). These empty them: all,
// or the entries of one databank or key (compared trimmed, in capitals).
PICKSTEP_API void ClearCaches();
PICKSTEP_API void ForgetCached(std::string_view databankOrKey);

// The swap file path for a rewrite of a databank, after waiting out another
// writer's swap file: for a program that rewrites a databank itself.
PICKSTEP_API std::string AllocateSwap(std::string_view databank);
// The first of directory\1, directory\2, ... under which no file exists.
PICKSTEP_API std::string FreeNumberedName(std::string_view directory);
// The number after a text's leading characters of code 65 or above
// ("Text12" gives 12), rounded halves to even; 0 when there is none.
PICKSTEP_API int32_t NumberAfterLetters(std::string_view text);

}  // namespace pickstep
