/*
 * Chooses the folder for this user's own files: a folder where other users may change names gets a
 * subfolder named by the user id, made or checked, and its Windows path is returned; any other
 * folder is used as given. KeepPrivateFolderOf spots a path directly inside such a subfolder and
 * runs that check again on its parent.
 */
#include "platform/private_folder.h"

#include "platform/env.h"
#include "platform/failure.h"
#include "platform/file_info.h"
#include "platform/paths.h"
#include "platform/shared_folder.h"
#include "platform/user.h"

namespace platform {
namespace {

constexpr const char* kRemedy = "; remove it, or set TALV to a folder of your own";

std::string SubfolderName() {
  return "talv-" + std::to_string(UserId());
}

// The name is looked at without following links, so a link planted there is refused as not a
// folder; kExists from a name that appeared meanwhile falls through to the second look.
void MakeOrCheck(const std::string& host, std::string_view path) {
  Env& env = CurrentEnv();
  HostStat folder;
  HostError error = env.StatPath(host, false, folder);
  if (error == HostError::kNotFound) {
    error = env.MakeFolder(host, true);
    if (error && error != HostError::kExists) FailHost("make private folder", path, error);
    error = env.StatPath(host, false, folder);
  }
  if (error) FailHost("look at private folder", path, error);
  if (folder.kind != FileKind::kFolder)
    Fail("use private folder", path, "it is " + KindName(folder.kind) + ", not a folder" + kRemedy);
  if (const std::string why = env.NotPrivate(folder); !why.empty())
    Fail("use private folder", path, why + kRemedy);
}

}  // namespace

std::string PrivateFolderIn(std::string_view folder) {
  if (folder.empty()) return "";
  const std::string host = LocateHostPath(folder);
  if (!SharedFolder(host)) return std::string(folder);
  std::string private_(folder);
  // For example, C:\Temp with user id 1000 becomes C:\Temp\talv-1000.
  if (private_.back() != '\\' && private_.back() != '/') private_ += '\\';
  private_ += SubfolderName();
  MakeOrCheck(host + "/" + SubfolderName(), private_);
  return private_;
}

void KeepPrivateFolderOf(std::string_view path) {
  const size_t slash = path.find_last_of("\\/");
  if (slash == std::string_view::npos) return;
  const std::string_view folder = path.substr(0, slash);
  const size_t up = folder.find_last_of("\\/");
  if (up == std::string_view::npos || folder.substr(up + 1) != SubfolderName()) return;
  PrivateFolderIn(folder.substr(0, up));
}

}  // namespace platform
