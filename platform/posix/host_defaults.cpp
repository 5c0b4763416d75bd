/*
 * Gives the Linux host's defaults: the running program's path, the drive root and the per-user
 * program folder under the home folder, and folder write access.
 */
#include "platform/host_defaults.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/user.h"
#include "platform/user_program_dir.h"

namespace platform {
namespace fs = std::filesystem;

std::string ExecutablePath() {
  std::error_code error;
  auto path = fs::read_symlink("/proc/self/exe", error);
  return error ? std::string() : path.string();
}

std::string DefaultDriveRoot() {
  std::string home = HomeFolder();
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  // Trailing slashes are dropped first, so /home/u/ gives /home/u/.talv.
  return home + "/.talv";
}

std::string UserProgramDirHost() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  // A relative or unset XDG_DATA_HOME falls back to ~/.local/share.
  if (dataHome && dataHome[0] == '/') return (fs::path(dataHome) / "pickstep").string();
  return (fs::path(HomeFolder()) / ".local" / "share" / "pickstep").string();
}

bool FolderWritable(const std::string& folder) {
  return access(folder.c_str(), W_OK | X_OK) == 0;
}

bool RenamesOverOpenFiles() {
  return true;
}

}  // namespace platform
