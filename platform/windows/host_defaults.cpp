#include "platform/host_defaults.h"

#include <windows.h>

#include <cstdlib>

#include "platform/failure.h"
#include "platform/user_program_dir.h"
#include "platform/windows/wide_text.h"

namespace platform {

std::string ExecutablePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return "";
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  std::string utf8 = windows::Utf8Of(path);
  for (char& c : utf8)
    if (c == '\\') c = '/';
  return utf8;
}

std::string DefaultDriveRoot() {
  return "";
}

// %LOCALAPPDATA%\pickstep: the user's own, on this machine only (a roaming
// profile would carry the logs to other machines).
std::string UserProgramDirHost() {
  const char* local = std::getenv("LOCALAPPDATA");
  if (!local || !*local) local = std::getenv("APPDATA");
  if (!local || !*local)
    Fail("find the program's folder", "", "neither LOCALAPPDATA nor APPDATA is set");
  std::string folder = std::string(local) + "/pickstep";
  for (char& c : folder)
    if (c == '\\') c = '/';
  return folder;
}

// Windows answers for the folder's access list only when a file is made:
// the read-only flag that access() looks at says nothing of a folder.
bool FolderWritable(const std::string& folder) {
  const std::wstring probe =
      windows::WideOf(folder + "/.pickstep-probe-" + std::to_string(GetCurrentProcessId()));
  const HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

// Windows 10 1709 and later replace a name whose file is open with delete
// sharing (windows_names.cpp), but older ones, FAT, SMB shares and Wine
// refuse: the writer closes its own opens first on every Windows.
bool RenamesOverOpenFiles() {
  return false;
}

}  // namespace platform
