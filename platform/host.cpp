/*
 * Reads the host settings once into the process's shared state and hands out that cached copy;
 * every setter records its value in the same state and then drops the cache, so the next Host()
 * reads everything again with the new value. SetProcessArguments is meant to run before the first
 * Host(), since the program name and the argv[0] path feed ScriptOf and the program's file name.
 */
#include "platform/host.h"

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/host_defaults.h"
#include "platform/state.h"
#include "platform/user.h"
#include "platform/user_program_dir.h"

namespace platform {
namespace {

std::string StripTrailingSlashes(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// The file argv[0] named, when it is not the executable that runs: a script
// that an interpreter was given.
std::string ScriptOf(const std::string& exe) {
  const std::string& argument = state().programArgumentHost;
  std::error_code error;
  // Empty when argv[0] was not recorded or is no regular file; a script must also be a file other
  // than the executable.
  if (argument.empty() || !std::filesystem::is_regular_file(argument, error)) return "";
  // A failed comparison counts as no script, not as a different file.
  if (std::filesystem::equivalent(argument, exe, error) || error) return "";
  return argument;
}

HostSettings ReadSettings() {
  HostSettings s;
  if (const char* root = std::getenv("TALV_ROOT"); root && *root) {
    s.driveRoot = StripTrailingSlashes(root);
  } else {
    s.driveRoot = DefaultDriveRoot();
  }
  std::string exe = ExecutablePath();
  auto slash = exe.rfind('/');
  // When exe holds no slash, rfind gives npos and npos + 1 wraps to 0, so the whole text is the
  // name.
  s.programFileName = !state().programName.empty() ? state().programName : exe.substr(slash + 1);
  const std::string exeDir = slash == std::string::npos ? "." : exe.substr(0, slash);
  // Precedence: --program-dir, then TALV_PROGRAM_DIR, then the folder chosen among the
  // executable's, the per-user and the installed ones.
  if (!state().programDirOverride.empty()) {
    s.programDirHost = state().programDirOverride;
  } else if (const char* dir = std::getenv("TALV_PROGRAM_DIR"); dir && *dir) {
    s.programDirHost = StripTrailingSlashes(std::filesystem::absolute(dir).string());
  } else {
    s.programDirHost = ChooseProgramDir(exeDir, FolderWritable(exeDir), UserProgramDirHost(),
                                        InstalledShareDirHost(exeDir));
  }
  // Another folder for the program's files holds no executable: the family
  // starts the program again from where it really lies.
  s.launchDirHost = exeDir;
  s.executableHost = exe;
  s.scriptHost = ScriptOf(exe);
  s.commandLine = state().commandLine;
  return s;
}
}  // namespace

HostSettings& Host() {
  std::optional<HostSettings>& settings = state().host;
  // Only the first call after a reset reads the environment.
  if (!settings) settings = ReadSettings();
  return *settings;
}

void ResetHost() {
  state().host.reset();
}

void SetProcessArguments(int argc, char** argv) {
  state().commandLine.clear();
  for (int i = 1; i < argc; ++i) {
    if (i > 1) state().commandLine += ' ';
    state().commandLine += argv[i];
  }
  if (argc > 0) {
    std::string name = argv[0];
    // Both separators count: "C:\\bin\\run.exe" gives "run.exe"; with neither, npos + 1 is 0 and
    // the whole name stays.
    state().programName = name.substr(name.find_last_of("/\\") + 1);
    std::error_code error;
    // An empty argv[0] yields an empty path rather than the current folder; a failed absolute()
    // leaves the argument host empty.
    auto full = name.empty() ? std::filesystem::path() : std::filesystem::absolute(name, error);
    state().programArgumentHost = error ? "" : full.lexically_normal().string();
  }
  // The cached settings hold the former program name and script, so they are dropped.
  ResetHost();
}

void SetLaunchCommand(const std::string& command) {
  state().launchCommand = command;
}

const std::string& LaunchCommand() {
  return state().launchCommand;
}

void SetCommandLine(const std::string& commandLine) {
  state().commandLine = commandLine;
  ResetHost();
}

void SetProgramDirHost(const std::string& hostFolder) {
  state().programDirOverride =
      hostFolder.empty() ? ""
                         : StripTrailingSlashes(std::filesystem::absolute(hostFolder).string());
  ResetHost();
}

}  // namespace platform
