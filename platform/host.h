// What the host layer reads once from the process's environment: where the
// drive folders live, the program's directory and the command line. Tests
// point these at scratch folders and call ResetHost() to read them again.
#pragma once

#include <string>

namespace platform {

struct HostSettings {
  // host folder holding one folder per drive letter: TALV_ROOT, else
  // ".talv" in the user's home
  std::string driveRoot;
  std::string programDirHost;  // host folder of the program (no trailing slash)
  // The folder from which the family starts this program again: the
  // executable's own folder, whichever folder holds the program's files
  // (TALV_PROGRAM_DIR, --program-dir, or a per-user folder of an installed
  // copy, platform/user_program_dir.h).
  std::string launchDirHost;
  std::string programFileName;  // the executable's file name, without folders
  std::string executableHost;   // the running executable itself
  // The file the program was started as when that is not the executable:
  // the script of an interpreter (python3 tools/run.py); empty otherwise.
  std::string scriptHost;
  std::string commandLine;  // the program's arguments joined by single spaces
};

// The settings, read from the environment on first use. Fails when the
// drive root or the program's directory lies in a home folder and the user
// has none (user.h).
HostSettings& Host();

// Forgets everything read so far; the next use reads the environment again.
void ResetHost();

// Records the process's arguments: the command line as one text and the
// executable's own name. Call from main().
void SetProcessArguments(int argc, char** argv);

// Records the command line that starts the program again (the registry's
// path of it); empty returns to the executable.
void SetLaunchCommand(const std::string& command);
const std::string& LaunchCommand();

// Replaces the command line as one text (the wizard's script choice).
void SetCommandLine(const std::string& commandLine);

// Overrides the program's directory with a host folder (talvdb --program-dir).
void SetProgramDirHost(const std::string& hostFolder);

}  // namespace platform
