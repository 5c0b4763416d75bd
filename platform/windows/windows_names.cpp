// The name calls of the Windows host: rename, second names, removal, folders
// and what kind of file system holds a name.
#include <windows.h>

#include <cstring>
#include <vector>

#include "platform/windows/access_list.h"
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
// Its delete by handle (FileDispositionInfoEx) and flags.
constexpr auto kFileDispositionInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
constexpr DWORD kDispositionDelete = 0x1;
constexpr DWORD kDispositionPosixSemantics = 0x2;

// Since Windows 10 1709 a name may be removed at once while others hold its
// file open (with delete sharing, as every open of this host does), as on
// POSIX; from 1903 DeleteFileW does so by itself on NTFS. Before, the name
// stays until the last of them closes the file, and no file of that name
// can be made meanwhile: a swap or lock file removed while a reader still
// looks at it would stop the next writer. Where the file system cannot
// (older Windows, FAT), the plain delete.
bool RemoveName(const std::wstring& path) {
  const HANDLE file = CreateFileW(path.c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD flags = kDispositionDelete | kDispositionPosixSemantics;
  const bool removed =
      SetFileInformationByHandle(file, kFileDispositionInfoEx, &flags, sizeof flags);
  const DWORD error = GetLastError();
  CloseHandle(file);
  if (removed) return true;
  if (error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED ||
      error == ERROR_INVALID_FUNCTION)
    return DeleteFileW(path.c_str()) != 0;
  SetLastError(error);
  return false;
}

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
  return RetryWhileShared([&] { return RemoveName(wide); }, true);
}

// A folder takes its access from the folder above it, as Windows does,
// unless it is to be the user's alone.
HostError WindowsEnv::MakeFolder(const std::string& path, bool usersAlone) {
  const std::wstring wide = WideOf(path);
  if (usersAlone) return MakeUsersOwnFolder(wide);
  return CreateDirectoryW(wide.c_str(), nullptr) ? HostError() : LastError();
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
// What a link leads to, as the whole path of the file at its end (every
// link on the way followed): Windows resolves it in one call, where POSIX
// reads one link at a time. A link whose file is missing fails so.
HostError WindowsEnv::ReadLink(const std::string& path, std::string& target) {
  const HANDLE file = CreateFileW(WideOf(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastError();
  std::wstring whole(MAX_PATH, L'\0');
  DWORD size = 0;
  for (;;) {
    size = GetFinalPathNameByHandleW(file, whole.data(), static_cast<DWORD>(whole.size()),
                                     FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (size < whole.size()) break;
    whole.resize(size);
  }
  const DWORD error = GetLastError();
  CloseHandle(file);
  if (size == 0) return ErrorOf(error);
  whole.resize(size);
  // The long-path forms \\?\C:\x and \\?\UNC\server\share\x.
  if (whole.rfind(L"\\\\?\\UNC\\", 0) == 0)
    whole = L"\\\\" + whole.substr(8);
  else if (whole.rfind(L"\\\\?\\", 0) == 0)
    whole = whole.substr(4);
  target = Utf8Of(whole);
  return {};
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
