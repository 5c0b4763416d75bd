// Whether a program's file, or the registry that names it, is beyond other
// users' reach: the file and each folder and link on its way belong to the
// user or root, and no other user may write them, but a sticky folder keeps
// others off the names that are not theirs.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <functional>

#include "platform/trust.h"
#ifndef _WIN32
#include "tests/support/ordinary_user.h"
#endif
#include "tests/support/scratch.h"

namespace fs = std::filesystem;

namespace {

class TrustTest : public ScratchTest {
 public:
  using ScratchTest::Host;
#ifndef _WIN32
  // Chown uses lchown, so on a link it changes the link's own owner and not its target's, which
  // the case of another user's link in a sticky folder needs; a failed ASSERT here returns from
  // Chown only, and the case goes on.
  void Chown(const std::string& relative, unsigned user, unsigned group) const {
    ASSERT_EQ(::lchown(Host(relative).c_str(), user, group), 0) << relative;
  }
#endif
  // Returns DistrustOf's reason for the host form of a scratch-relative path, labelled "the
  // program"; an empty string means the path is trusted.
  std::string Distrust(const std::string& relative) const {
    return platform::DistrustOf(Host(relative).string(), "the program");
  }
};

// One row per case: before each make runs, the loop rebuilds folder "a" holding "a/prog" with
// owner-only rights, so make adds only what this case changes.
struct TrustCase {
  const char* what;
  bool needsRoot;  // gives files away
  std::function<void(TrustTest&)> make;
  const char* checked;   // relative to the scratch folder
  // Matched as a substring of the reason; the expected pieces write paths with backslashes and end
  // them at the closing bracket.
  const char* distrust;  // part of the reason, or empty when trusted
};

TEST_F(TrustTest, OnlyWhatNoOtherUserCanChangeIsTrusted) {
#ifdef _WIN32
  GTEST_SKIP() << "needs POSIX, not run on Windows: owners, modes and sticky folders; the "
                  "Windows host reads access lists instead (tests/windows/trust_test.cpp)";
#else
  // perms::all lets every user read, write and search but has no sticky bit, so the sticky cases
  // add it themselves.
  const fs::perms open = fs::perms::all;
  const TrustCase cases[] = {
      {"the user's own file in the user's own folders", false, [](TrustTest&) {}, "a/prog", ""},
      {"a file that others may write", false,
       [&](TrustTest& t) { fs::permissions(t.Host("a/prog"), open); }, "a/prog",
       "\\a\\prog]: other users may write it"},
      {"a file in a folder that others may write", false,
       [&](TrustTest& t) { fs::permissions(t.Host("a"), open); }, "a/prog",
       "\\a]: other users may write it"},
      {"the user's file in a sticky folder", false,
       [&](TrustTest& t) { fs::permissions(t.Host("a"), open | fs::perms::sticky_bit); }, "a/prog",
       ""},
      {"another user's file in a sticky folder", true,
       [&](TrustTest& t) {
         // The folder is open to all yet sticky, so only the file's owner decides: handing it to
         // another user below makes the reason its ownership, not the folder.
         fs::permissions(t.Host("a"), open | fs::perms::sticky_bit);
         t.Chown("a/prog", test::kOrdinaryUser, test::kOrdinaryUser);
       },
       "a/prog", "a\\prog]: it belongs to user"},
      {"a file in another user's folder", true,
       [&](TrustTest& t) { t.Chown("a", test::kOrdinaryUser, test::kOrdinaryUser); }, "a/prog",
       "\\a]: it belongs to user"},
      {"a file that a group not the user's own may write", true,
       [&](TrustTest& t) {
         // Adds group write to the owner-only mode, so the group may write while others still may
         // not.
         fs::permissions(t.Host("a/prog"), fs::perms::group_write, fs::perm_options::add);
         // Root owns the file, so ownership is not what fails; the group belongs to another user,
         // and the reason is the same one given for a file anyone may write.
         t.Chown("a/prog", 0, test::kOtherUser);
       },
       "a/prog", "a\\prog]: other users may write it"},
      {"a link of the user's own to a trusted file", false,
       [](TrustTest& t) { fs::create_symlink("a/prog", t.Host("link")); }, "link", ""},
      {"a link that climbs out and back in", false,
       [](TrustTest& t) { fs::create_symlink("../a/./prog", t.Host("a/up")); }, "a/up", ""},
      {"a link into a folder that others may write", false,
       [&](TrustTest& t) {
         // The link itself is the user's and lies in trusted scratch, but its target lies in
         // "open", which anyone may write and which has no sticky bit; the expected reason names
         // that folder, so the link is followed and the target's folders are checked.
         fs::create_directories(t.Host("open"));
         fs::permissions(t.Host("open"), open);
         fs::copy_file(t.Host("a/prog"), t.Host("open/prog"));
         fs::create_symlink(t.Host("open/prog"), t.Host("link"));
       },
       "link", "open]: other users may write it"},
      {"another user's link in a sticky folder", true,
       [&](TrustTest& t) {
         // The link's target "tmp" is never made, so this case turns only on who owns the link in
         // the sticky folder.
         fs::permissions(t.Host("a"), open | fs::perms::sticky_bit);
         fs::create_symlink(t.Host("tmp"), t.Host("a/go"));
         t.Chown("a/go", test::kOrdinaryUser, test::kOrdinaryUser);
       },
       "a/go", "\\a\\go]: it belongs to user"},
      {"links without end", false,
       [](TrustTest& t) {
         // Each link names the other, so following them never reaches a file and the reason is
         // expected to mention too many links.
         fs::create_symlink("two", t.Host("one"));
         fs::create_symlink("one", t.Host("two"));
       },
       "one", "too many links"},
      {"a missing file", false, [](TrustTest&) {}, "a/none", "No such file or directory"},
      {"a folder", false, [](TrustTest&) {}, "a", "it is a folder"},
      {"a FIFO", false, [](TrustTest& t) { ::mkfifo(t.Host("a/fifo").c_str(), 0600); }, "a/fifo",
       "not a regular file"},
  };
  // Cases share one scratch folder and run in order; a case that gives files away is skipped, not
  // failed, unless test::Root() holds.
  for (const TrustCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsRoot && !test::Root()) continue;
    // Clears every top-level name any case makes; the FIFO and the links "a/up" and "a/go" go with
    // "a".
    for (const char* made : {"a", "open", "link", "one", "two"}) fs::remove_all(Host(made));
    WriteHostFile("a/prog", "#!/bin/sh\n");
    fs::permissions(Host("a/prog"), fs::perms::owner_all);
    c.make(*this);
    const std::string reason = Distrust(c.checked);
    // An empty distrust expects a reason that is exactly empty; otherwise only containment is
    // checked, so the wording around the piece may change.
    if (std::string(c.distrust).empty()) {
      EXPECT_EQ(reason, "");
    } else {
      EXPECT_NE(reason.find(c.distrust), std::string::npos) << reason;
    }
  }
#endif
}

}  // namespace
