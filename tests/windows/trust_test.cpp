// The trusted start's Windows meaning: owners and access lists, from the
// drive's root down to the file. The cases make their files in the user's
// profile on C:, whose folders no other account may change (under Wine, C:
// is the prefix's drive_c, owned by the user running the tests), and change
// the access lists with the calls a user's tools use.
#include <windows.h>
// After windows.h, which they build on.
#include <sddl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/env.h"
#include "platform/trust.h"
#include "platform/windows/access_list.h"
#include "platform/windows/wide_text.h"
#include "tests/support/scratch.h"
#include "tests/windows/access_rights.h"
#include "tests/windows/wine.h"

namespace {

namespace fs = std::filesystem;
using platform::windows::WideOf;

void GrantEveryone(const fs::path& path, DWORD rights) {
  ASSERT_EQ(test::ChangeEveryone(path, rights), static_cast<DWORD>(ERROR_SUCCESS)) << path;
}

class WindowsTrustTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    // A folder of its own in the user's profile, which no other account may
    // change (the test programs may lie on Z:, under folders every user may
    // change, such as /tmp under Wine).
    // The profile's own folder, not %LOCALAPPDATA%, which the scratch world
    // points elsewhere.
    wchar_t* local = nullptr;
    ASSERT_EQ(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &local), S_OK);
    root = fs::path(local) / ("pickstep-trust-" + std::to_string(GetCurrentProcessId()));
    CoTaskMemFree(local);
    MakeTree();
    if (!platform::windows::OthersMayChange(root.wstring(), true).empty())
      GTEST_SKIP() << "the folders above " << root.string() << " are open to other accounts here";
  }
  void TearDown() override {
    RemoveTree();
    ScratchTest::TearDown();
  }

  void MakeTree() {
    fs::create_directories(root / "bin");
    program = root / "bin" / "tool.exe";
    FILE* made = _wfopen(program.c_str(), L"wb");
    ASSERT_NE(made, nullptr);
    fclose(made);
  }
  void RemoveTree() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  std::string Distrust(const fs::path& path) const {
    return platform::DistrustOf(path.string(), "the program");
  }

  fs::path root, program;
};

TEST_F(WindowsTrustTest, AFileOnlyTheUserAndTheSystemMayChangeIsTrusted) {
  EXPECT_EQ(Distrust(program), "");
}

// Wine keeps an access list as the file's POSIX mode: a right that the mode
// cannot hold is dropped, and write for others becomes every right, so
// under Wine each case grants write instead of its own right.
TEST_F(WindowsTrustTest, AFileOrFolderOthersMayChangeIsNamed) {
  struct Case {
    fs::path granted;
    DWORD rights;
    const char* fault;
  } cases[] = {
      // Others may write the file, or take it away.
      {"bin\\tool.exe", FILE_GENERIC_WRITE, "Everyone may change it"},
      {"bin\\tool.exe", DELETE, "Everyone may change it"},
      // Others may remove and replace the names in a folder above it.
      {"bin", FILE_DELETE_CHILD, "Everyone may remove or replace names in it"},
      {"", WRITE_DAC, "Everyone may remove or replace names in it"},
  };
  for (const Case& c : cases) {
    RemoveTree();
    MakeTree();
    const fs::path granted = c.granted.empty() ? root : root / c.granted;
    GrantEveryone(granted, UnderWine() ? FILE_GENERIC_WRITE : c.rights);
    const std::string why = Distrust(program);
    EXPECT_NE(why.find(c.fault), std::string::npos) << granted.string() << ": " << why;
    EXPECT_NE(why.find("[" + granted.string() + "]"), std::string::npos) << why;
  }
}

TEST_F(WindowsTrustTest, AFolderWhereOthersMayOnlyAddNamesIsTrusted) {
  // As the root of C: is for authenticated users: they may make names of
  // their own there, but not take the user's.
  GrantEveryone(root / "bin", FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_GENERIC_READ);
  if (UnderWine())
    GTEST_SKIP() << "Wine keeps access lists as POSIX modes, where making names in a folder "
                    "also removes them; only Windows keeps the two rights apart";
  EXPECT_EQ(Distrust(program), "");
}

TEST_F(WindowsTrustTest, AFileAnotherAccountOwnsIsNamed) {
  PSID everyone = nullptr;
  ASSERT_TRUE(ConvertStringSidToSidW(L"S-1-1-0", &everyone));
  const DWORD set =
      SetNamedSecurityInfoW(const_cast<wchar_t*>(program.c_str()), SE_FILE_OBJECT,
                            OWNER_SECURITY_INFORMATION, everyone, nullptr, nullptr, nullptr);
  LocalFree(everyone);
  const std::string why = Distrust(program);
  if (set != ERROR_SUCCESS || why.empty())
    GTEST_SKIP() << "the owner could not be given to another account here (Wine keeps the "
                    "POSIX owner; Windows asks for the right to restore files)";
  EXPECT_NE(why.find("it belongs to Everyone"), std::string::npos) << why;
}

// Whether the folder's access list lets an account other than the user,
// SYSTEM and the administrators in at all.
bool OthersMayEnter(const fs::path& path) {
  PACL list = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT,
                            DACL_SECURITY_INFORMATION | OWNER_SECURITY_INFORMATION, nullptr,
                            nullptr, &list, nullptr, &descriptor) != ERROR_SUCCESS)
    return true;
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  GetSecurityDescriptorOwner(descriptor, &owner, &defaulted);
  bool others = list == nullptr;  // no list at all lets everyone in
  for (DWORD i = 0; list && i < list->AceCount && !others; ++i) {
    ACCESS_ALLOWED_ACE* ace = nullptr;
    if (!GetAce(list, i, reinterpret_cast<void**>(&ace))) continue;
    if (ace->Header.AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    PSID sid = &ace->SidStart;
    others = !(owner && EqualSid(sid, owner)) && !IsWellKnownSid(sid, WinLocalSystemSid) &&
             !IsWellKnownSid(sid, WinBuiltinAdministratorsSid) &&
             !IsWellKnownSid(sid, WinCreatorOwnerSid);
  }
  LocalFree(descriptor);
  return others;
}

// The user's own subfolder of a folder that others may write takes nothing
// from that folder: no other account may enter it.
TEST_F(WindowsTrustTest, AFolderMadeForTheUserAloneLetsNoOtherAccountIn) {
  GrantEveryone(root / "bin", FILE_GENERIC_WRITE | FILE_GENERIC_READ);
  const fs::path own = root / "bin" / "talv-own";
  ASSERT_EQ(platform::CurrentEnv().MakeFolder(own.string(), true), platform::HostError::kNone);
  EXPECT_FALSE(OthersMayEnter(own));
  const fs::path usual = root / "bin" / "usual";
  ASSERT_EQ(platform::CurrentEnv().MakeFolder(usual.string(), false), platform::HostError::kNone);
  EXPECT_TRUE(OthersMayEnter(usual)) << "a usual folder lets others in as the one above does";
}

}  // namespace
