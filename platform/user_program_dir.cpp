#include "platform/user_program_dir.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/user.h"

namespace platform {
namespace fs = std::filesystem;
namespace {

constexpr const char* kFolderName = "pickstep";
constexpr const char* kExampleScript = "Default.txt";

bool IsFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

// Copies a seed file in under a private name and links it to its own name,
// which fails when it exists: a program of the family seeding at the same
// moment neither sees a half-copied file nor has its copy replaced.
void SeedFile(const fs::path& from, const fs::path& to) {
  std::error_code error;
  const fs::path staged = to.string() + ".seed-" + std::to_string(getpid());
  if (!fs::copy_file(from, staged, fs::copy_options::overwrite_existing, error)) return;
  // The user edits the copy, whatever the package's file allows.
  fs::permissions(staged, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add,
                  error);
  fs::create_hard_link(staged, to, error);
  if (error) {
    // Without hard links, a plain rename still leaves no half-copied file.
    if (!fs::exists(to, error)) fs::rename(staged, to, error);
  }
  fs::remove(staged, error);
}

// The host's own folders of programs: whatever runs from them, a program of
// the family or any other that links the store (python3, say), was installed
// there and is not to keep its files beside itself, even when run as root.
bool SystemProgramFolder(const std::string& exeDir) {
  static constexpr const char* kFolders[] = {
      "/bin",       "/sbin",          "/usr/bin",        "/usr/sbin",
      "/usr/games", "/usr/local/bin", "/usr/local/sbin", "/usr/local/games"};
  std::string folder = fs::path(exeDir).lexically_normal().string();
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  for (const char* system : kFolders)
    if (folder == system) return true;
  return false;
}

}  // namespace

std::string InstalledShareDirHost(const std::string& exeDir) {
  return (fs::path(exeDir).parent_path() / "share" / kFolderName).lexically_normal().string();
}

std::string ChooseProgramDir(const std::string& exeDir, bool exeDirWritable,
                             const std::string& userDir, const std::string& shareDir) {
  const bool installedCopy =
      !IsFile(fs::path(exeDir) / kExampleScript) && IsFile(fs::path(shareDir) / kExampleScript);
  if (exeDirWritable && !installedCopy && !SystemProgramFolder(exeDir)) return exeDir;
  std::error_code error;
  fs::create_directories(userDir, error);
  if (!fs::is_directory(userDir, error)) return exeDir;
  for (const auto& entry : fs::directory_iterator(shareDir, error)) {
    if (!entry.is_regular_file(error)) continue;
    const fs::path target = fs::path(userDir) / entry.path().filename();
    if (!fs::exists(fs::symlink_status(target, error))) SeedFile(entry.path(), target);
  }
  return userDir;
}

}  // namespace platform
