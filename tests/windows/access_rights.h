// Changing who may do what to a file, as a user's tools do on Windows: the
// test's way to make a file or folder that other accounts may change.
#pragma once

#include <windows.h>
// After windows.h, which it builds on.
#include <aclapi.h>

#include <filesystem>

namespace test {

// Grants (or, with revoke, takes back) Everyone's rights on the file or
// folder at path, beside what its list grants others. Under Wine the list
// is kept as the file's POSIX mode: a right the mode cannot hold is lost,
// and write for others becomes every right. Returns the Win32 error.
inline DWORD ChangeEveryone(const std::filesystem::path& path, DWORD rights, bool revoke = false) {
  PACL present = nullptr, changed = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  DWORD error = GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                      nullptr, nullptr, &present, nullptr, &descriptor);
  if (error != ERROR_SUCCESS) return error;
  EXPLICIT_ACCESS_W change = {};
  change.grfAccessPermissions = rights;
  change.grfAccessMode = revoke ? REVOKE_ACCESS : GRANT_ACCESS;
  change.grfInheritance = NO_INHERITANCE;
  change.Trustee.TrusteeForm = TRUSTEE_IS_NAME;
  change.Trustee.ptstrName = const_cast<wchar_t*>(L"EVERYONE");
  error = SetEntriesInAclW(1, &change, present, &changed);
  if (error == ERROR_SUCCESS)
    error = SetNamedSecurityInfoW(const_cast<wchar_t*>(path.c_str()), SE_FILE_OBJECT,
                                  DACL_SECURITY_INFORMATION, nullptr, nullptr, changed, nullptr);
  LocalFree(changed);
  LocalFree(descriptor);
  return error;
}

}  // namespace test
