#include "platform/windows/access_list.h"

// clang-format off
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
// clang-format on

#include <memory>
#include <vector>

#include "platform/failure.h"
#include "platform/windows/error_values.h"
#include "platform/windows/wide_text.h"

namespace platform::windows {
namespace {

// The installer service's account, owner of Windows' own files.
constexpr const wchar_t* kTrustedInstaller =
    L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

struct LocalFreeing {
  void operator()(void* p) const { LocalFree(p); }
};
using LocalBlock = std::unique_ptr<void, LocalFreeing>;

std::vector<char> UserSid() {
  HANDLE token = nullptr;
  std::vector<char> sid;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return sid;
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<char> info(size);
  if (size && GetTokenInformation(token, TokenUser, info.data(), size, &size)) {
    PSID user = reinterpret_cast<TOKEN_USER*>(info.data())->User.Sid;
    sid.assign(static_cast<char*>(user), static_cast<char*>(user) + GetLengthSid(user));
  }
  CloseHandle(token);
  return sid;
}

bool Trusted(PSID sid) {
  static const std::vector<char> user = UserSid();
  if (!user.empty() && EqualSid(sid, const_cast<char*>(user.data()))) return true;
  for (WELL_KNOWN_SID_TYPE known : {WinLocalSystemSid, WinBuiltinAdministratorsSid,
                                    WinCreatorOwnerSid, WinCreatorOwnerRightsSid}) {
    if (IsWellKnownSid(sid, known)) return true;
  }
  LPWSTR text = nullptr;
  if (!ConvertSidToStringSidW(sid, &text)) return false;
  LocalBlock held(text);
  return std::wstring_view(text) == kTrustedInstaller;
}

// The account's name as Windows shows it ("Everyone", "BUILTIN\Users"), or
// its SID where it has none.
std::string AccountName(PSID sid) {
  wchar_t name[256], domain[256];
  DWORD nameSize = 256, domainSize = 256;
  SID_NAME_USE use;
  if (LookupAccountSidW(nullptr, sid, name, &nameSize, domain, &domainSize, &use)) {
    std::wstring whole = domainSize ? std::wstring(domain) + L"\\" + name : name;
    return Utf8Of(whole);
  }
  LPWSTR text = nullptr;
  if (!ConvertSidToStringSidW(sid, &text)) return "an unknown account";
  LocalBlock held(text);
  return Utf8Of(text);
}

// The rights that let another account change a file, or remove and replace
// the names in a folder (adding names of its own is harmless: it cannot
// take a name that is there, as the sticky bit keeps it on POSIX).
ACCESS_MASK Risky(bool folder) {
  const ACCESS_MASK always = DELETE | WRITE_DAC | WRITE_OWNER;
  return folder ? always | FILE_DELETE_CHILD : always | FILE_WRITE_DATA | FILE_APPEND_DATA;
}

std::string AceFault(const ACE_HEADER* header, bool folder) {
  if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE))
    return "";
  const auto* ace = reinterpret_cast<const ACCESS_ALLOWED_ACE*>(header);
  auto* sid = reinterpret_cast<PSID>(const_cast<DWORD*>(&ace->SidStart));
  ACCESS_MASK mask = ace->Mask;
  GENERIC_MAPPING files = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                           FILE_ALL_ACCESS};
  MapGenericMask(&mask, &files);
  if (!(mask & Risky(folder)) || Trusted(sid)) return "";
  return AccountName(sid) + (folder ? " may remove or replace names in it" : " may change it");
}

}  // namespace

std::string OthersMayChange(const std::wstring& path, bool folder) {
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD error = GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT,
                                            OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                            &owner, nullptr, &dacl, nullptr, &descriptor);
  if (error != ERROR_SUCCESS) return "its access list cannot be read: " + ReasonOf(ErrorOf(error));
  LocalBlock held(descriptor);
  if (owner && !Trusted(owner)) return "it belongs to " + AccountName(owner);
  if (!dacl) return "it has no access list, so everyone may change it";
  for (WORD i = 0; i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(dacl, i, &ace)) continue;
    std::string fault = AceFault(static_cast<const ACE_HEADER*>(ace), folder);
    if (!fault.empty()) return fault;
  }
  return "";
}

HostError MakeUsersOwnFolder(const std::wstring& path) {
  const std::vector<char> user = UserSid();
  LPWSTR sid = nullptr;
  if (user.empty() || !ConvertSidToStringSidW(const_cast<char*>(user.data()), &sid))
    return LastError();
  LocalBlock heldSid(sid);
  // Protected (P): nothing of the folder above comes in; full access (FA)
  // for the user, SYSTEM (SY) and the administrators (BA), passed on to
  // what is made inside (OICI).
  const std::wstring sddl =
      std::wstring(L"D:P(A;OICI;FA;;;") + sid + L")(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
  SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, FALSE};
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
          sddl.c_str(), SDDL_REVISION_1, &attributes.lpSecurityDescriptor, nullptr))
    return LastError();
  LocalBlock heldDescriptor(attributes.lpSecurityDescriptor);
  return CreateDirectoryW(path.c_str(), &attributes) ? HostError() : LastError();
}

}  // namespace platform::windows
