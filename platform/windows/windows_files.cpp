// The file calls of the Windows host: opens, reads, writes, locks, times.
#include <windows.h>

#include <algorithm>

#include "platform/windows/error_values.h"
#include "platform/windows/file_times.h"
#include "platform/windows/lock_range.h"
#include "platform/windows/open_files.h"
#include "platform/windows/sharing_retry.h"
#include "platform/windows/user_identity.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/windows_env.h"

namespace platform::windows {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

DWORD AccessOf(unsigned flags) {
  DWORD access = FILE_READ_ATTRIBUTES;
  if (flags & kOpenRead) access |= GENERIC_READ;
  if (flags & (kOpenWrite | kOpenAppend)) access |= GENERIC_WRITE | FILE_WRITE_ATTRIBUTES;
  return access;
}

DWORD DispositionOf(unsigned flags) {
  if ((flags & kOpenCreate) && (flags & kOpenExclusive)) return CREATE_NEW;
  return (flags & kOpenCreate) ? OPEN_ALWAYS : OPEN_EXISTING;
}

DWORD AttributesOf(unsigned flags) {
  DWORD attributes = FILE_ATTRIBUTE_NORMAL;
  if (flags & kOpenFolder) attributes |= FILE_FLAG_BACKUP_SEMANTICS;
  if (flags & kOpenNoFollow) attributes |= FILE_FLAG_OPEN_REPARSE_POINT;
  return attributes;
}

// Whether the reparse point opened is a link to another name (a symbolic
// link, a junction). Others (a cloud file's placeholder, as OneDrive keeps
// the files of Documents, a deduplicated file) are the file itself.
bool NamesAnother(HANDLE handle) {
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag)) return true;
  return IsReparseTagNameSurrogate(tag.ReparseTag) != 0;
}

FileKind KindOf(HANDLE handle, DWORD attributes) {
  switch (GetFileType(handle)) {
    case FILE_TYPE_DISK:
      break;
    case FILE_TYPE_PIPE:
      return FileKind::kFifo;
    default:
      return FileKind::kCharDevice;
  }
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) && NamesAnother(handle)) return FileKind::kLink;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? FileKind::kFolder : FileKind::kRegular;
}

// What POSIX would say of the file: the user's own, writable unless it is
// read-only, entered by nobody else.
HostError Describe(HANDLE handle, HostStat& out) {
  out = HostStat{};
  BY_HANDLE_FILE_INFORMATION about{};
  const bool disk = GetFileType(handle) == FILE_TYPE_DISK;
  if (disk && !GetFileInformationByHandle(handle, &about)) return LastError();
  out.kind = KindOf(handle, about.dwFileAttributes);
  const bool readOnly = (about.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  out.mode = out.kind == FileKind::kFolder ? 0700 : readOnly ? 0400 : 0600;
  out.owner = out.group = ThisUserId();
  out.length = (static_cast<uint64_t>(about.nFileSizeHigh) << 32) | about.nFileSizeLow;
  out.modifiedNs = disk ? NanosecondsOf(about.ftLastWriteTime) : 0;
  out.device = about.dwVolumeSerialNumber;
  out.inode = (static_cast<uint64_t>(about.nFileIndexHigh) << 32) | about.nFileIndexLow;
  out.links = disk ? about.nNumberOfLinks : 1;
  return {};
}

OVERLAPPED At(uint64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

// A folder opened without asking for one: POSIX opens it and refuses reads.
HostError RefusalOf(const std::wstring& wide, HostError error) {
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  const bool folder =
      attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  return error == HostError::kDenied && folder ? HostError::kIsFolder : error;
}

}  // namespace

HostError WindowsEnv::Open(const std::string& path, unsigned flags, FileHandle& opened) {
  opened = FileHandle();
  const std::wstring wide = WideOf(path);
  HANDLE handle = INVALID_HANDLE_VALUE;
  const HostError error = RetryWhileShared([&] {
    handle = CreateFileW(wide.c_str(), AccessOf(flags), kShareAll, nullptr, DispositionOf(flags),
                         AttributesOf(flags), nullptr);
    return handle != INVALID_HANDLE_VALUE;
  });
  if (error) return RefusalOf(wide, error);
  HostStat stat;
  if ((flags & kOpenNoFollow) && !Describe(handle, stat) && stat.kind == FileKind::kLink) {
    CloseHandle(handle);
    return HostError::kLinkAtName;
  }
  OpenFile file;
  file.handle = handle;
  file.append = (flags & kOpenAppend) != 0;
  file.folder = (flags & kOpenFolder) != 0;
  file.writable = (flags & (kOpenWrite | kOpenAppend)) != 0;
  opened = EnterOpenFile(file);
  return {};
}

HostError WindowsEnv::Close(FileHandle opened) {
  const HANDLE handle = TakeOpenFile(opened);
  if (handle == INVALID_HANDLE_VALUE) return HostError::kBadHandle;
  return CloseHandle(handle) ? HostError() : LastError();
}

HostError WindowsEnv::Read(FileHandle opened, char* data, size_t size, int64_t offset,
                           size_t& done) {
  done = 0;
  OpenFile file;
  if (!FindOpenFile(opened, file)) return HostError::kBadHandle;
  // Always at an offset: the open's position is the table's (open_files.h).
  const uint64_t from = offset < 0 ? file.position : static_cast<uint64_t>(offset);
  OVERLAPPED at = At(from);
  DWORD n = 0;
  const DWORD want = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
  if (!ReadFile(file.handle, data, want, &n, &at)) {
    const DWORD error = GetLastError();
    // Reading at or past the end gives nothing, as on POSIX.
    if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) return {};
    return ErrorOf(error);
  }
  done = n;
  if (offset < 0) SetPosition(opened, from + n);
  return {};
}

HostError WindowsEnv::Write(FileHandle opened, const char* data, size_t size, int64_t offset,
                            size_t& done) {
  done = 0;
  OpenFile file;
  if (!FindOpenFile(opened, file)) return HostError::kBadHandle;
  // Always at an offset, as a read is; offset all ones: at the end of the
  // file, in one step with the write.
  const bool atPosition = offset < 0 && !file.append;
  const uint64_t from = offset >= 0  ? static_cast<uint64_t>(offset)
                        : atPosition ? file.position
                                     : ~uint64_t{0};
  OVERLAPPED at = At(from);
  DWORD n = 0;
  const DWORD want = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
  if (!WriteFile(file.handle, data, want, &n, &at)) return LastError();
  done = n;
  if (atPosition) SetPosition(opened, from + n);
  return {};
}

HostError WindowsEnv::Sync(FileHandle opened) {
  OpenFile file;
  if (!FindOpenFile(opened, file)) return HostError::kBadHandle;
  // NTFS keeps names in its journal, and a folder cannot be flushed; a file
  // opened for reading has nothing of this process's to flush, and Windows
  // flushes only through a handle that may write.
  if (file.folder || !file.writable) return {};
  return FlushFileBuffers(file.handle) ? HostError() : LastError();
}

HostError WindowsEnv::Truncate(FileHandle opened, uint64_t length) {
  OpenFile file;
  if (!FindOpenFile(opened, file)) return HostError::kBadHandle;
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
  return SetFileInformationByHandle(file.handle, FileEndOfFileInfo, &end, sizeof end) ? HostError()
                                                                                      : LastError();
}

HostError WindowsEnv::StatOpen(FileHandle opened, HostStat& stat) {
  OpenFile file;
  if (!FindOpenFile(opened, file)) return HostError::kBadHandle;
  return Describe(file.handle, stat);
}

HostError WindowsEnv::Revalidate(FileHandle opened) {
  OpenFile file;
  return FindOpenFile(opened, file) ? HostError() : HostError::kBadHandle;
}

HostError WindowsEnv::StatPath(const std::string& path, bool followLinks, HostStat& stat) {
  stat = HostStat{};
  DWORD attributes = FILE_FLAG_BACKUP_SEMANTICS;
  if (!followLinks) attributes |= FILE_FLAG_OPEN_REPARSE_POINT;
  const HANDLE handle = CreateFileW(WideOf(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                    OPEN_EXISTING, attributes, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  const HostError error = Describe(handle, stat);
  CloseHandle(handle);
  return error;
}

HostError WindowsEnv::Lock(FileHandle opened, LockRequest request) {
  OpenFile file;
  if (!FindOpenFile(opened, file)) return HostError::kBadHandle;
  OVERLAPPED at = At(kLockOffset);
  // Windows does not change a held lock's kind: it is given up first, as
  // flock's conversion does too.
  if (file.locked) {
    UnlockFileEx(file.handle, 0, kLockLength, 0, &at);
    SetLocked(opened, false);
  }
  if (request == LockRequest::kRelease) return {};
  DWORD flags = request == LockRequest::kShared ? 0 : LOCKFILE_EXCLUSIVE_LOCK;
  if (request == LockRequest::kTry) flags |= LOCKFILE_FAIL_IMMEDIATELY;
  at = At(kLockOffset);
  if (!LockFileEx(file.handle, flags, 0, kLockLength, 0, &at)) return LastError();
  SetLocked(opened, true);
  return {};
}

HostError WindowsEnv::SetModified(FileHandle opened, int64_t modifiedNs) {
  OpenFile file;
  if (!FindOpenFile(opened, file)) return HostError::kBadHandle;
  const FILETIME time = FileTimeOf(modifiedNs);
  return SetFileTime(file.handle, nullptr, nullptr, &time) ? HostError() : LastError();
}

// Ownership passes to the user who makes a file, and Windows gives a file's
// owner away only with a privilege: there is nothing to hand on. Of the mode
// bits Windows keeps one: read-only, when nobody may write. The access list
// is the one the folder gives a new file.
HostError WindowsEnv::KeepAccess(FileHandle opened, const HostStat& former, bool) {
  OpenFile file;
  if (!FindOpenFile(opened, file)) return HostError::kBadHandle;
  FILE_BASIC_INFO basic{};
  if (!GetFileInformationByHandleEx(file.handle, FileBasicInfo, &basic, sizeof basic))
    return LastError();
  if (former.mode & 0222)
    basic.FileAttributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
  else
    basic.FileAttributes |= FILE_ATTRIBUTE_READONLY;
  if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  return SetFileInformationByHandle(file.handle, FileBasicInfo, &basic, sizeof basic) ? HostError()
                                                                                      : LastError();
}

}  // namespace platform::windows
