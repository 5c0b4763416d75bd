#include "platform/posix/accounts.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "platform/state.h"

namespace platform::posix {
namespace {

constexpr uint32_t kGroupWrite = 0020;
constexpr uint32_t kOthersWrite = 0002;

// Runs a lookup of the password or group database with a buffer that grows
// while the entry does not fit; returns 0 or the host's reason.
template <class Call>
int LookUp(Call call, std::vector<char>& buffer) {
  for (size_t size = 1024; size <= (1u << 24); size *= 4) {
    buffer.resize(size);
    const int error = call();
    if (error == EINTR) continue;
    if (error != ERANGE) return error;
  }
  return ERANGE;
}

struct UserEntry {
  std::string name;
  std::string home;
  gid_t group = 0;
};

int LookUpUser(uid_t user, UserEntry& entry) {
  struct passwd found;
  struct passwd* result = nullptr;
  std::vector<char> buffer;
  const int error = LookUp(
      [&] { return ::getpwuid_r(user, &found, buffer.data(), buffer.size(), &result); }, buffer);
  if (error) return error;
  if (!result) return ENOENT;
  entry.name = found.pw_name ? found.pw_name : "";
  entry.home = found.pw_dir ? found.pw_dir : "";
  entry.group = found.pw_gid;
  return 0;
}

// Whether the group database names group as the user's alone: named like
// the user, with no member but the user.
bool GroupIsUsersAlone(gid_t group, const std::string& user) {
  struct group found;
  struct group* result = nullptr;
  std::vector<char> buffer;
  const int error = LookUp(
      [&] { return ::getgrgid_r(group, &found, buffer.data(), buffer.size(), &result); }, buffer);
  if (error || !result || !found.gr_name || user != found.gr_name) return false;
  for (char** member = found.gr_mem; member && *member; ++member)
    if (user != *member) return false;
  return true;
}

}  // namespace

std::string UserName(uint32_t user) {
  UserEntry entry;
  if (LookUpUser(static_cast<uid_t>(user), entry) == 0 && !entry.name.empty())
    return entry.name + " (" + std::to_string(user) + ")";
  return std::to_string(user);
}

bool IsPrivateGroup(uint32_t group) {
  const uid_t me = ::geteuid();
  const uint64_t key = (static_cast<uint64_t>(me) << 32) | group;
  auto& known = state().privateGroups;
  if (auto it = known.find(key); it != known.end()) return it->second;
  UserEntry user;
  const bool isPrivate = LookUpUser(me, user) == 0 && user.group == group &&
                         GroupIsUsersAlone(static_cast<gid_t>(group), user.name);
  known[key] = isPrivate;
  return isPrivate;
}

bool OthersMayWrite(const HostStat& folder) {
  const uint32_t user = static_cast<uint32_t>(::geteuid());
  if (folder.owner != user && folder.owner != 0) return true;
  if (folder.mode & kOthersWrite) return true;
  return (folder.mode & kGroupWrite) != 0 && !IsPrivateGroup(folder.group);
}

int HomeOf(uint32_t user, std::string& home) {
  UserEntry entry;
  if (const int error = LookUpUser(static_cast<uid_t>(user), entry)) return error;
  if (entry.home.empty() || entry.home.front() != '/') return ENOENT;
  home = entry.home;
  return 0;
}

uint32_t CreationMask() {
  // The mask can only be read by setting it, which would race with any
  // thread that makes a file meanwhile; Linux shows it among the process's
  // status lines.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0)
      return static_cast<uint32_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  }
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return static_cast<uint32_t>(mask);
}

int KeepAccess(int fd, const HostStat& former, bool narrow) {
  // Owner and group first: giving a file away clears its set-id bits.
  bool ownerKept = ::fchown(fd, former.owner, former.group) == 0;
  if (!ownerKept) (void)::fchown(fd, static_cast<uid_t>(-1), former.group);
  ownerKept = ownerKept || former.owner == ::geteuid();
  // A file that becomes this user's, or that lies where others may write,
  // is no more open than the user's creation mask allows.
  uint32_t mode = former.mode;
  if (narrow || !ownerKept) mode &= ~CreationMask();
  return ::fchmod(fd, static_cast<mode_t>(mode)) == 0 ? 0 : errno;
}

}  // namespace platform::posix
