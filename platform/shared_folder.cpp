/*
 * Decides whether a folder is one where other users may make or remove names, and refuses names
 * there that are not this user's own regular files. SharedFolder follows links to the folder,
 * while RefuseForeignName looks at the name itself unfollowed, and only when its folder is shared.
 */
#include "platform/shared_folder.h"

#include "platform/failure.h"
#include "platform/file_info.h"
#include "platform/paths.h"

namespace platform {
namespace {

constexpr const char* kWhere = " in a folder that other users may write";

}  // namespace

bool SharedFolder(const std::string& hostFolder) {
  Env& env = CurrentEnv();
  const std::string host = hostFolder.empty() ? "/" : hostFolder;
  HostStat folder;
  const HostError error = env.StatPath(host, true, folder);
  if (error == HostError::kNotFound || error == HostError::kNotFolder) return false;
  // Any other failure to look counts as shared, so the stricter checks apply.
  return error || env.OthersMayChangeNames(host, folder);
}

bool InSharedFolder(const std::string& hostFile) {
  return SharedFolder(HostFolderOf(hostFile));
}

void RefuseForeign(const HostStat& file, std::string_view action, std::string_view path,
                   bool oneName) {
  if (file.kind == FileKind::kLink)
    Fail(action, path, std::string("it is a link") + kWhere + ", where links are not followed");
  if (file.kind != FileKind::kRegular)
    Fail(action, path, "it is " + KindName(file.kind) + ", not a regular file");
  Env& env = CurrentEnv();
  if (!env.UsersOwn(file)) Fail(action, path, "it belongs to " + env.OwnerOf(file) + kWhere);
  // A link count above one means a write here would also change the file under another name.
  if (oneName && file.links > 1)
    Fail(action, path, std::string("it has a second name (a hard link)") + kWhere);
}

void RefuseForeignName(std::string_view path, std::string_view action) {
  const std::string host = LocateHostPath(path);
  if (!InSharedFolder(host)) return;
  HostStat named;
  const HostError error = CurrentEnv().StatPath(host, false, named);
  // A missing name, or one under something that is not a folder, passes.
  if (error == HostError::kNotFound || error == HostError::kNotFolder) return;
  if (error) FailHost(action, path, error);
  RefuseForeign(named, action, path, false);
}

}  // namespace platform
