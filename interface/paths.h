// Interface-file access: the temporary directory of the interface files
// (chosen like the store's, from C:\FileLoc or the environment), completion of
// interface-file names to paths, and swap names in the temporary directory.
// The general log writer completes its names here too.
#pragma once

#include <string>
#include <string_view>

namespace File {

void InitInterfaceAccess();
// Sets up access unless it is set up already or being set up.
void EnsureInterfaceAccess();
// The full path for name. A name without ":" is completed in the caller's
// text to the program's directory, "\" and the name; a name that then begins
// with "\" gets the temporary directory in front. A repeated name returns
// the remembered path and leaves the caller's text as it is.
std::string ResolveInterfacePath(std::string& name);
// A free swap name in the temporary directory for the existing file name.
std::string InterfaceSwapName(std::string_view name);
// Removes the swap files of the interface file name that writers of this
// system left behind when they ended half way.
void ReclaimInterfaceSwapFiles(std::string_view name);
// Seeds the generator of swap names from a clock reading.
void Randomize(float seed);

}  // namespace File
