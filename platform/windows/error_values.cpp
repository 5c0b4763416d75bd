/*
 * Turns Win32 error codes into host-neutral HostError codes and texts. ErrorOf looks a code up in
 * a table and keeps the Windows number alongside it; codes that are not listed become kOther.
 * ReasonOf gives the Linux-style text of a named code, and for kOther asks Windows for its own
 * message. Transient singles out the sharing, lock and pending-delete errors.
 */
#include "platform/windows/error_values.h"

#include <windows.h>

#include <iterator>
#include <string>

#include "platform/failure.h"
#include "platform/windows/wide_text.h"

namespace platform::windows {
namespace {

// ERROR_DISK_QUOTA_EXCEEDED, which MinGW's headers do not name.
constexpr DWORD kDiskQuotaExceeded = 1295;

// One row of the lookup: a Win32 code and the HostError code it becomes. Several Windows codes may
// map to one.
struct Translation {
  DWORD windows;
  HostError::Code code;
};

// ErrorOf searches this table in order; a code that is not here becomes kOther, with its number
// kept.
constexpr Translation kTranslations[] = {
    {ERROR_FILE_NOT_FOUND, HostError::kNotFound},
    {ERROR_PATH_NOT_FOUND, HostError::kNotFound},
    {ERROR_INVALID_DRIVE, HostError::kNotFound},
    {ERROR_BAD_NETPATH, HostError::kNotFound},
    {ERROR_BAD_NET_NAME, HostError::kNotFound},
    {ERROR_INVALID_NAME, HostError::kInvalid},
    {ERROR_ACCESS_DENIED, HostError::kDenied},
    {ERROR_DELETE_PENDING, HostError::kDenied},
    {ERROR_PRIVILEGE_NOT_HELD, HostError::kNotPermitted},
    {ERROR_SHARING_VIOLATION, HostError::kBusy},
    {ERROR_CURRENT_DIRECTORY, HostError::kBusy},
    {ERROR_BUSY, HostError::kBusy},
    {ERROR_LOCK_VIOLATION, HostError::kWouldBlock},
    {ERROR_FILE_EXISTS, HostError::kExists},
    {ERROR_ALREADY_EXISTS, HostError::kExists},
    {ERROR_DISK_FULL, HostError::kNoRoom},
    {ERROR_HANDLE_DISK_FULL, HostError::kNoRoom},
    {kDiskQuotaExceeded, HostError::kNoRoom},
    {ERROR_NOT_SAME_DEVICE, HostError::kCrossDevice},
    {ERROR_DIRECTORY, HostError::kNotFolder},
    // FAT and most network shares keep no second names.
    {ERROR_NOT_SUPPORTED, HostError::kNotSupported},
    {ERROR_INVALID_FUNCTION, HostError::kNotSupported},
    {ERROR_TOO_MANY_LINKS, HostError::kTooManyLinks},
    {ERROR_INVALID_HANDLE, HostError::kBadHandle},
    {ERROR_INVALID_PARAMETER, HostError::kInvalid},
    {ERROR_NEGATIVE_SEEK, HostError::kInvalid},
    {ERROR_CANT_RESOLVE_FILENAME, HostError::kLinkAtName},
    {ERROR_NOT_READY, HostError::kIo},
};

// The texts of the named codes: those of the C library on Linux, so that a
// failure reads the same on both hosts.
constexpr const char* kCodeTexts[] = {
    "Success",
    "No such file or directory",
    "Not a directory",
    "Is a directory",
    "File exists",
    "Permission denied",
    "Operation not permitted",
    "No space left on device",
    "Device or resource busy",
    "Resource temporarily unavailable",
    "Invalid argument",
    "Operation not supported",
    "Too many levels of symbolic links",
    "No such device or address",
    "Too many links",
    "Invalid cross-device link",
    "Input/output error",
    "Bad file descriptor",
    "No locks available",
    "Unknown error",
};
// One text per code up to kOther. ReasonOf indexes this table by code, so its order must match the
// enum's.
static_assert(std::size(kCodeTexts) == HostError::kOther + 1);

// Windows's own text of a Win32 error code, in the system's language.
std::string SystemText(DWORD windowsError) {
  wchar_t* text = nullptr;
  const DWORD flags =
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  // With ALLOCATE_BUFFER, Windows allocates the message and stores its pointer through the cast
  // address of text; LocalFree releases it.
  const DWORD length = FormatMessageW(flags, nullptr, windowsError, 0,
                                      reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  // On failure the length is 0, so the view is empty and the plain error number is used instead.
  std::wstring_view found(text ? text : L"", length);
  // Trailing periods, CR and LF are trimmed, so "Access is denied." followed by CR LF becomes
  // "Access is denied".
  while (!found.empty() && (found.back() == L'\n' || found.back() == L'\r' || found.back() == L'.'))
    found.remove_suffix(1);
  std::string result = found.empty() ? "error " + std::to_string(windowsError) : Utf8Of(found);
  LocalFree(text);
  return result;
}

}  // namespace

HostError ErrorOf(uint32_t windowsError) {
  // Success becomes an empty HostError with no number.
  if (windowsError == ERROR_SUCCESS) return {};
  const int number = static_cast<int>(windowsError);
  for (const Translation& t : kTranslations)
    if (t.windows == windowsError) return {t.code, number};
  return {HostError::kOther, number};
}

HostError LastError() {
  return ErrorOf(GetLastError());
}

bool Transient(uint32_t windowsError) {
  return windowsError == ERROR_SHARING_VIOLATION || windowsError == ERROR_LOCK_VIOLATION ||
         windowsError == ERROR_DELETE_PENDING;
}

}  // namespace platform::windows

namespace platform {

// Named codes get the Linux text even with a Windows number behind them; only kOther with a number
// asks Windows.
std::string ReasonOf(HostError error) {
  if (error == HostError::kOther && error.number() != 0)
    return windows::SystemText(static_cast<DWORD>(error.number()));
  return windows::kCodeTexts[error.code()];
}

}  // namespace platform
