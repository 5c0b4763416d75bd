// Starting and watching programs on Windows, and this process's own names.
#include <windows.h>

#include "platform/windows/command_line.h"
#include "platform/windows/error_values.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/windows_env.h"

namespace platform::windows {
namespace {

// NAME=value texts as Windows's block of them: each ends with a NUL, and a
// second NUL ends the block.
std::wstring EnvironmentBlock(const std::vector<std::string>& env) {
  std::wstring block;
  for (const std::string& entry : env) {
    block += WideOf(entry);
    block += L'\0';
  }
  block += L'\0';
  return block;
}

std::vector<std::wstring> WideArguments(const std::vector<std::string>& argv) {
  std::vector<std::wstring> wide;
  for (const std::string& argument : argv) wide.push_back(WideOf(argument));
  return wide;
}

}  // namespace

// The program starts detached from this console, inherits no handle (its
// standard streams are none), and runs on when this process ends.
HostError WindowsEnv::Spawn(const std::string& program, const std::vector<std::string>& argv,
                            const std::vector<std::string>& env, long& pid) {
  pid = 0;
  std::wstring line = CommandLineOf(WideArguments(argv));
  std::wstring block = EnvironmentBlock(env);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  const DWORD flags = CREATE_UNICODE_ENVIRONMENT | DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP;
  if (!CreateProcessW(WideOf(program).c_str(), line.data(), nullptr, nullptr, FALSE, flags,
                      block.data(), nullptr, &startup, &started))
    return LastError();
  pid = static_cast<long>(started.dwProcessId);
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return {};
}

bool WindowsEnv::ProcessAlive(long pid) {
  if (pid <= 0) return false;
  const HANDLE process =
      OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  // Another user's process may not be looked at, but it lives.
  if (!process) return GetLastError() == ERROR_ACCESS_DENIED;
  DWORD status = 0;
  const bool alive = GetExitCodeProcess(process, &status) && status == STILL_ACTIVE;
  CloseHandle(process);
  return alive;
}

long WindowsEnv::ProcessId() {
  return static_cast<long>(GetCurrentProcessId());
}

std::string WindowsEnv::MachineName() {
  wchar_t name[256] = {};
  DWORD size = 256;
  if (!GetComputerNameExW(ComputerNameDnsHostname, name, &size)) return "";
  return Utf8Of(std::wstring_view(name, size));
}

}  // namespace platform::windows
