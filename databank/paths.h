// Databank names and lines. A name becomes a path by one rule: a name with no
// ":" anywhere is placed under the program's directory, and a path that then
// begins with "\" gets the temporary directory in front. Databank access is
// set up lazily by the first operation (DataInit), which chooses the family's
// temporary directory.
#pragma once

#include <string>
#include <string_view>

namespace Data {

void DataInit();
// Sets up access unless it is set up already or being set up: the first
// operation of a run does so, whichever it is.
void EnsureDataAccess();
// The family's temporary folder: the location databank's "Temporary path",
// else TALV, TEMP or TMP, else the program's directory; a folder that the
// location databank did not name is recorded there. The databank store and
// the interface files each keep the folder this gives them.
std::string ChooseTemporaryFolder();
std::string ResolveDatabankPath(std::string_view name);
// Whether a databank file is at path; a folder, FIFO, socket or device there
// is refused (a failure of the running operation), as no call takes one for
// a databank, missing or not.
bool DatabankExists(const std::string& path);
// The same path as the store's memo of the last name resolved holds it:
// valid until the next resolution, for a caller that needs no copy.
const std::string& ResolvedDatabankPath(std::string_view name);
// The text before the first "=", trimmed; a line without "=" is a failure.
std::string KeyOfLine(std::string_view line);
// The text after the first "=", trimmed; without "=", the whole line trimmed.
std::string ValueOfLine(std::string_view line);

}  // namespace Data
