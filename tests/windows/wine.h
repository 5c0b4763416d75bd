// Whether the tests run under Wine rather than on Windows itself, for the
// few cases that Wine cannot carry out as Windows does.
#pragma once

#include <windows.h>

inline bool UnderWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// Why writers in several processes cannot rebuild one file under Wine.
inline constexpr const char* kWineKeepsOpenFilesNamed =
    "Wine refuses a rename over a file that another process holds open, and the writers waiting "
    "for the lock hold it open; Windows 10 1709 and later replace it (POSIX semantics)";

// Why a name another program deleted still stands under Wine.
inline constexpr const char* kWineKeepsDeletedNames =
    "Wine keeps a deleted file's name, and fails a look at it, while the store holds the file "
    "open; Windows 10 1903 and later delete with POSIX semantics, the name going at once";
