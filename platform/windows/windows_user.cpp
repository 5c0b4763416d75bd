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

// The user's group is the user alone: Windows shares by ACL, not by group.
HostError WindowsEnv::LookUpUser(uint32_t user, UserEntry& entry) {
  if (user != ThisUserId()) return HostError::kNotFound;
  entry.name = ThisUserName();
  entry.home = Variable("USERPROFILE");
  entry.group = user;
  return {};
}

HostError WindowsEnv::LookUpGroup(uint32_t group, GroupEntry& entry) {
  if (group != ThisUserId()) return HostError::kNotFound;
  entry.name = ThisUserName();
  entry.members = {entry.name};
  return {};
}

// Windows gives a new file the access of its folder; nothing is masked.
uint32_t WindowsEnv::CreationMask() {
  return 0;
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
