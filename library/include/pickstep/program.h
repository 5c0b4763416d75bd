// What a program of the family needs around the store: its name and command
// line, its directory (where bare databank names and the logs lie), its
// environment, files read safely, the warnings the store gathered, and the
// clock the logs use. Paths are the family's Windows paths (store.h).
//
//   int main(int argc, char** argv) {
//     pickstep::StartProgram(argc, argv);
//     pickstep::RegisterApplication("Inventory");
//     ...
//     for (const std::string& w : pickstep::TakeWarnings()) std::cerr << w << '\n';
//   }
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pickstep/export.h"

namespace pickstep {

// Records the program's name (the registry's path of it) and its arguments
// (the command line as one text). Call first in main().
PICKSTEP_API void StartProgram(int argc, char** argv);
// The command line that the registry records as what starts this program
// again (RegisterApplication), in the form RunApplication starts: the
// program's Windows path, quoted when it holds spaces, then its arguments.
// Without one, a script that an interpreter runs is recorded as the
// interpreter and the script; an empty command returns to that.
PICKSTEP_API void SetLaunchCommand(std::string_view command);
// Reads the drive root and the program's directory now; fails when they lie
// in a home folder and the user has none, so a program can say so at once.
PICKSTEP_API void CheckHost();
// The program's arguments as the host gave them, joined by single spaces; a
// program may replace it (the wizard puts its script's name there).
PICKSTEP_API std::string CommandLine();
PICKSTEP_API void SetCommandLine(std::string_view commandLine);
// The program's directory in Windows form: the host folder given here, else
// TALV_PROGRAM_DIR, else the executable's own folder or, for an installed
// program, a folder of the user's own.
PICKSTEP_API std::string ProgramDirectory();
PICKSTEP_API void SetProgramDirectory(std::string_view hostFolder);
// An environment variable in the family's code page; empty when unset. TALV,
// TEMP and TMP name folders, given in Windows form.
PICKSTEP_API std::string Environment(std::string_view name);
// Whether a regular file exists at a path.
PICKSTEP_API bool FileExists(std::string_view path);
// A path made full against the working folder.
PICKSTEP_API std::string FullPath(std::string_view path);
// The lines of a text file, without their line ends. A FIFO, device or
// folder is refused, never opened to wait or read without end.
PICKSTEP_API std::vector<std::string> ReadLines(std::string_view path);
// Writes a text file whole: the text goes to a new file beside it that then
// takes its name, so a reader finds the former file or the whole new one. A
// FIFO, device or folder there is refused and left as it is.
PICKSTEP_API void WriteTextFile(std::string_view path, std::string_view text);
// The warnings gathered since the last call (a log line that could not be
// written, a left-over file removed, a wait of the registry that gave up, a
// warning for the user while no handler is set, registry.h), oldest first;
// taking them clears them. A program that never takes them keeps the newest
// 1000, after a line that counts the ones dropped. The library never writes
// to standard error.
PICKSTEP_API std::vector<std::string> TakeWarnings();

// Seconds since midnight, local time, as the log lines stamp them.
PICKSTEP_API float SecondsSinceMidnight();
// Seconds since a reading of SecondsSinceMidnight, across midnight too.
PICKSTEP_API double SecondsSince(float start);
PICKSTEP_API void SleepSeconds(double seconds);

}  // namespace pickstep
