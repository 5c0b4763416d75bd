// The user of the Windows host, and the clock.
#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/windows/file_times.h"
#include "platform/windows/user_identity.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/windows_env.h"

namespace platform::windows {
namespace {

uint32_t ReadUserId() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return 0;
  alignas(TOKEN_USER) unsigned char buffer[256];
  DWORD size = 0;
  uint32_t id = 0;
  if (GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size)) {
    PSID sid = reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid;
    const UCHAR parts = *GetSidSubAuthorityCount(sid);
    if (parts > 0) id = static_cast<uint32_t>(*GetSidSubAuthority(sid, parts - 1u));
  }
  CloseHandle(token);
  return id;
}

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

uint32_t ThisUserId() {
  static const uint32_t id = ReadUserId();
  return id;
}

std::string ThisUserName() {
  wchar_t name[257] = {};
  DWORD size = 257;
  if (!GetUserNameW(name, &size) || size == 0) return "";
  return Utf8Of(std::wstring_view(name, size - 1));
}

uint32_t WindowsEnv::UserId() {
  return ThisUserId();
}

HostError WindowsEnv::UserHome(std::string& home) {
  home = Variable("USERPROFILE");
  return home.empty() ? HostError(HostError::kNotFound) : HostError();
}

// The rules for folders that other users may write guard against a name
// planted where this system is about to write: a link to one of the user's
// files, or a file of the planter's own to fill. Here they do not apply:
// the family's temporary folder is the user's (%TEMP% lies in the profile,
// which no other user may enter), a standard user may make no symbolic link
// (it takes a privilege) and no second name of a file it may not write,
// and a drive's root lets other users make folders but no files. So every
// file counts as the user's own and no folder as shared; a folder that
// another user made first at a drive's root is the case left, which only
// the access lists of a real Windows machine could show.
bool WindowsEnv::UsersOwn(const HostStat&) {
  return true;
}

std::string WindowsEnv::OwnerOf(const HostStat&) {
  return "user " + ThisUserName();
}

bool WindowsEnv::OthersMayChangeNames(const std::string&, const HostStat&) {
  return false;
}

std::string WindowsEnv::NotPrivate(const HostStat&) {
  return "";
}

LocalTime WindowsEnv::Now() {
  FILETIME now, local;
  GetSystemTimePreciseAsFileTime(&now);
  FileTimeToLocalFileTime(&now, &local);
  SYSTEMTIME parts;
  FileTimeToSystemTime(&local, &parts);
  const int64_t steps = NanosecondsOf(local) / 100;
  const double fraction = static_cast<double>(steps % 10'000'000) / 1e7;
  return {parts.wYear,   parts.wMonth,  parts.wDay, parts.wHour,
          parts.wMinute, parts.wSecond, fraction};
}

void WindowsEnv::Sleep(double seconds) {
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// NTFS stamps file times from the system time, which moves once a tick.
int64_t WindowsEnv::StampClockNs() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return NanosecondsOf(now);
}

int64_t WindowsEnv::TimestampTickNs() {
  DWORD adjustment = 0, increment = 0;
  BOOL disabled = FALSE;
  if (!GetSystemTimeAdjustment(&adjustment, &increment, &disabled) || increment == 0)
    return 15'625'000;
  return static_cast<int64_t>(increment) * 100;
}

}  // namespace platform::windows

namespace platform {

Env& Env::Default() {
  // Never destroyed: exit handlers and the destructors of other statics
  // (kept files, a window closing as the program ends) still reach the host.
  static windows::WindowsEnv* const env = new windows::WindowsEnv;
  return *env;
}

}  // namespace platform
