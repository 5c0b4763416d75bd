// The name calls of the Windows host: rename, second names, removal, folders
// and what kind of file system holds a name.
#include <windows.h>

#include <cstring>
#include <vector>

#include "platform/windows/error_values.h"
#include "platform/windows/sharing_retry.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/windows_env.h"

namespace platform::windows {
namespace {

// The type numbers the portable layer knows file systems by
// (platform/file_system.cpp), for the file systems Windows names.
constexpr int64_t kNtfs = 0x5346544E;
constexpr int64_t kFat = 0x4D44;
constexpr int64_t kExFat = 0x2011BAB0;
constexpr int64_t kSmb = 0xFE534D42;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Windows 10's rename by handle (FileRenameInfoEx) and its flags.
constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
constexpr DWORD kRenameReplace = 0x1;
constexpr DWORD kRenamePosixSemantics = 0x2;

std::wstring VolumeOf(const std::string& path) {
  wchar_t volume[MAX_PATH + 1] = {};
  if (!GetVolumePathNameW(WideOf(path).c_str(), volume, MAX_PATH)) return L"";
  return volume;
}

// The path as the kernel names it (\??\C:\x, \??\UNC\server\share\x),
// which a rename by handle takes.
std::wstring KernelPathOf(const std::string& path) {
  std::wstring wide = WideOf(path);
  for (wchar_t& c : wide)
    if (c == L'/') c = L'\\';
  if (wide.rfind(L"\\\\", 0) == 0) return L"\\??\\UNC\\" + wide.substr(2);
  return L"\\??\\" + wide;
}

// Since Windows 10 1709 a name may be replaced while others hold the old
// file open (with delete sharing, as every open of this host does), as on
// POSIX: the rename by handle with POSIX semantics. The new file's bytes and
// its name are then flushed through the same handle.
HostError RenameWithPosixSemantics(const std::string& from, const std::string& to) {
  const HANDLE source = CreateFileW(WideOf(from).c_str(), DELETE | GENERIC_WRITE | SYNCHRONIZE,
                                    kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
  if (source == INVALID_HANDLE_VALUE) return LastError();
  const std::wstring target = KernelPathOf(to);
  const DWORD bytes = static_cast<DWORD>(target.size() * sizeof(wchar_t));
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + bytes);
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->Flags = kRenameReplace | kRenamePosixSemantics;
  info->RootDirectory = nullptr;
  info->FileNameLength = bytes;
  std::memcpy(info->FileName, target.data(), bytes);
  HostError error;
  if (!SetFileInformationByHandle(source, kFileRenameInfoEx, info,
                                  static_cast<DWORD>(buffer.size())))
    error = LastError();
  else if (!FlushFileBuffers(source))
    error = LastError();
  CloseHandle(source);
  return error;
}

}  // namespace

// A rename that replaces goes through to the disk before it returns, after
// the caller flushed the file's bytes. Where Windows cannot replace an open
// file (before 10 1709, some network file systems, Wine), MoveFileExW does it
// with write-through, and a reader that has the old file open for a moment
// holds it up: it is tried again for a while.
HostError WindowsEnv::Rename(const std::string& from, const std::string& to, bool replace) {
  if (replace) {
    const HostError error = RenameWithPosixSemantics(from, to);
    if (error != HostError::kInvalid && error != HostError::kNotSupported) return error;
  }
  const std::wstring wideFrom = WideOf(from), wideTo = WideOf(to);
  DWORD flags = MOVEFILE_WRITE_THROUGH;
  if (replace) flags |= MOVEFILE_REPLACE_EXISTING;
  return RetryWhileShared([&] { return MoveFileExW(wideFrom.c_str(), wideTo.c_str(), flags) != 0; },
                          replace);
}

HostError WindowsEnv::Link(const std::string& existing, const std::string& newName) {
  if (CreateHardLinkW(WideOf(newName).c_str(), WideOf(existing).c_str(), nullptr)) return {};
  return LastError();
}

HostError WindowsEnv::Remove(const std::string& path) {
  const std::wstring wide = WideOf(path);
  return RetryWhileShared([&] { return DeleteFileW(wide.c_str()) != 0; }, true);
}

// The folder takes its access from the folder above it, as Windows does;
// mode has no meaning here.
HostError WindowsEnv::MakeFolder(const std::string& path, uint32_t) {
  return CreateDirectoryW(WideOf(path).c_str(), nullptr) ? HostError() : LastError();
}

HostError WindowsEnv::ListFolder(const std::string& path, std::vector<std::string>& names) {
  names.clear();
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(WideOf(path + "/*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return LastError();
  do {
    const std::wstring_view name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(Utf8Of(name));
  } while (FindNextFileW(search, &found));
  const DWORD error = GetLastError();
  FindClose(search);
  return error == ERROR_NO_MORE_FILES ? HostError() : ErrorOf(error);
}

// Links are not reported by this host (StatPath follows them), so none is
// ever read.
HostError WindowsEnv::ReadLink(const std::string&, std::string&) {
  return HostError::kInvalid;
}

HostError WindowsEnv::FileSystemType(const std::string& path, int64_t& type) {
  const std::wstring volume = VolumeOf(path);
  if (volume.empty()) return LastError();
  type = 0;
  if (GetDriveTypeW(volume.c_str()) == DRIVE_REMOTE) {
    type = kSmb;
    return {};
  }
  wchar_t name[MAX_PATH + 1] = {};
  if (!GetVolumeInformationW(volume.c_str(), nullptr, 0, nullptr, nullptr, nullptr, name, MAX_PATH))
    return LastError();
  const std::wstring_view kind = name;
  if (kind == L"NTFS" || kind == L"ReFS") type = kNtfs;
  if (kind == L"FAT" || kind == L"FAT32") type = kFat;
  if (kind == L"exFAT") type = kExFat;
  return {};
}

}  // namespace platform::windows
