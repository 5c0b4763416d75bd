#include "platform/shared_folder.h"

#include "platform/failure.h"
#include "platform/file_info.h"
#include "platform/paths.h"
#include "platform/user.h"

namespace platform {
namespace {

constexpr uint32_t kGroupWrite = 0020;
constexpr uint32_t kOthersWrite = 0002;
constexpr const char* kWhere = " in a folder that other users may write";

}  // namespace

bool OthersMayWrite(const HostStat& folder) {
  const uint32_t user = UserId();
  if (folder.owner != user && folder.owner != 0) return true;
  if (folder.mode & kOthersWrite) return true;
  return (folder.mode & kGroupWrite) != 0 && !IsPrivateGroup(folder.group);
}

bool SharedFolder(const std::string& hostFolder) {
  HostStat folder;
  const HostError error =
      CurrentEnv().StatPath(hostFolder.empty() ? "/" : hostFolder, true, folder);
  if (error == HostError::kNotFound || error == HostError::kNotFolder) return false;
  return error || OthersMayWrite(folder);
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
  if (file.owner != UserId())
    Fail(action, path, "it belongs to user " + UserName(file.owner) + kWhere);
  if (oneName && file.links > 1)
    Fail(action, path, std::string("it has a second name (a hard link)") + kWhere);
}

void RefuseForeignName(std::string_view path, std::string_view action) {
  const std::string host = LocateHostPath(path);
  if (!InSharedFolder(host)) return;
  HostStat named;
  const HostError error = CurrentEnv().StatPath(host, false, named);
  if (error == HostError::kNotFound || error == HostError::kNotFolder) return;
  if (error) FailHost(action, path, error);
  RefuseForeign(named, action, path, false);
}

}  // namespace platform
