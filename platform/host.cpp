#include "platform/host.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/user.h"
#include "platform/user_program_dir.h"

namespace platform {
namespace {
std::optional<HostSettings> settings;
std::string recorded_command_line;
std::string recorded_program_name;
std::string program_dir_override;

std::string StripTrailingSlashes(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

std::string ExecutablePath() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : path.string();
}

HostSettings ReadSettings() {
  HostSettings s;
  if (const char* root = std::getenv("TALV_ROOT"); root && *root) {
    s.driveRoot = StripTrailingSlashes(root);
  } else {
    s.driveRoot = StripTrailingSlashes(HomeFolder()) + "/.talv";
  }
  std::string exe = ExecutablePath();
  auto slash = exe.rfind('/');
  s.programFileName =
      !recorded_program_name.empty() ? recorded_program_name : exe.substr(slash + 1);
  const std::string exeDir = slash == std::string::npos ? "." : exe.substr(0, slash);
  if (!program_dir_override.empty()) {
    s.programDirHost = program_dir_override;
  } else if (const char* dir = std::getenv("TALV_PROGRAM_DIR"); dir && *dir) {
    s.programDirHost = StripTrailingSlashes(std::filesystem::absolute(dir).string());
  } else {
    s.programDirHost = ChooseProgramDir(exeDir, FolderWritable(exeDir), UserProgramDirHost(),
                                        InstalledShareDirHost(exeDir));
  }
  // Another folder for the program's files holds no executable: the family
  // starts the program again from where it really lies.
  s.launchDirHost = exeDir;
  s.commandLine = recorded_command_line;
  return s;
}
}  // namespace

HostSettings& Host() {
  if (!settings) settings = ReadSettings();
  return *settings;
}

void ResetHost() {
  settings.reset();
}

void SetProcessArguments(int argc, char** argv) {
  recorded_command_line.clear();
  for (int i = 1; i < argc; ++i) {
    if (i > 1) recorded_command_line += ' ';
    recorded_command_line += argv[i];
  }
  if (argc > 0) {
    std::string name = argv[0];
    recorded_program_name = name.substr(name.rfind('/') + 1);
  }
  settings.reset();
}

void SetCommandLine(const std::string& commandLine) {
  recorded_command_line = commandLine;
  settings.reset();
}

void SetProgramDirHost(const std::string& hostFolder) {
  program_dir_override = hostFolder.empty()
                             ? ""
                             : StripTrailingSlashes(std::filesystem::absolute(hostFolder).string());
  settings.reset();
}

}  // namespace platform
