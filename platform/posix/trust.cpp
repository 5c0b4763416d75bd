#include "platform/trust.h"

#include <deque>

#include "platform/env.h"
#include "platform/failure.h"
#include "platform/file_info.h"
#include "platform/paths.h"
#include "platform/posix/accounts.h"
#include "platform/user.h"

namespace platform {
namespace {

// As many links as the host itself follows in one name.
constexpr int kMaxLinks = 40;
constexpr uint32_t kSticky = 01000;

void AppendParts(std::deque<std::string>& parts, std::string_view path) {
  std::deque<std::string> front;
  size_t at = 0;
  while (at <= path.size()) {
    size_t slash = path.find('/', at);
    if (slash == std::string_view::npos) slash = path.size();
    if (slash > at) front.emplace_back(path.substr(at, slash - at));
    at = slash + 1;
  }
  parts.insert(parts.begin(), front.begin(), front.end());
}

std::string Named(const std::string& host) {
  return "[" + WindowsFormOf(host.empty() ? "/" : host) + "]";
}

// Walks the names of a path one by one, following links, and tells the
// first that other users could change.
class TrustWalk {
 public:
  explicit TrustWalk(std::string_view what) : what_(what), user_(UserId()) {}

  std::string Check(const std::string& host) {
    if (host.front() != '/') return Fault(host, what_, "it is no full path");
    AppendParts(parts_, host);
    if (!Root()) return problem_;
    while (!parts_.empty()) {
      const std::string part = std::move(parts_.front());
      parts_.pop_front();
      switch (Take(part)) {
        case Step::kOn:
          continue;
        case Step::kTrusted:
          return "";
        case Step::kFault:
          return problem_;
      }
    }
    return Fault(at_, what_, "it is a folder");
  }

 private:
  enum class Step { kOn, kTrusted, kFault };

  // Takes the next name of the path in the present folder.
  Step Take(const std::string& part) {
    if (part == ".") return Step::kOn;
    if (part == "..") {
      const std::string up = at_.empty() ? "" : HostFolderOf(at_);
      return Enter(up == "/" ? "" : up) ? Step::kOn : Step::kFault;
    }
    const std::string next = at_ + "/" + part;
    HostStat name;
    if (HostError error = CurrentEnv().StatPath(next, false, name))
      return Failed(next, parts_.empty() ? what_ : "the folder", ReasonOf(error));
    if (!HeldByFolder(next, name)) return Step::kFault;
    if (name.kind == FileKind::kLink) return FollowLink(next);
    if (name.kind == FileKind::kFolder) {
      at_ = next;
      folder_ = name;
      return Step::kOn;
    }
    if (!parts_.empty()) return Failed(next, "the folder", "it is no folder");
    if (name.kind != FileKind::kRegular)
      return Failed(next, what_, "it is " + KindName(name.kind) + ", not a regular file");
    if (posix::OthersMayWrite(name)) return Failed(next, what_, "other users may write it");
    return Step::kTrusted;
  }

  // The link's target goes in front of the names still to walk; a full
  // target starts again from the root.
  Step FollowLink(const std::string& link) {
    if (++links_ > kMaxLinks) return Failed(link, what_, "too many links");
    std::string target;
    if (HostError error = CurrentEnv().ReadLink(link, target))
      return Failed(link, "the link", ReasonOf(error));
    AppendParts(parts_, target);
    if (!target.empty() && target.front() == '/' && !Root()) return Step::kFault;
    return Step::kOn;
  }

  Step Failed(const std::string& host, std::string_view what, const std::string& reason) {
    Fault(host, what, reason);
    return Step::kFault;
  }

  bool Owned(const HostStat& stat) const { return stat.owner == user_ || stat.owner == 0; }

  std::string Fault(const std::string& host, std::string_view what, const std::string& reason) {
    problem_ = std::string(what) + " " + Named(host) + ": " + reason;
    return problem_;
  }

  bool Root() {
    at_.clear();
    return Enter("");
  }

  // Takes the folder at host (already found safe to reach) as the present one.
  bool Enter(const std::string& host) {
    if (HostError error = CurrentEnv().StatPath(host.empty() ? "/" : host, true, folder_)) {
      Fault(host, "the folder", ReasonOf(error));
      return false;
    }
    at_ = host;
    if (!Owned(folder_)) {
      Fault(host, "the folder", "it belongs to user " + posix::UserName(folder_.owner));
      return false;
    }
    return true;
  }

  // Whether nobody but the user and root can change what the name next, in
  // the present folder, is: its owner is one of them, and no other user may
  // replace it, the sticky bit keeping them to their own names.
  bool HeldByFolder(const std::string& next, const HostStat& name) {
    const char* kind = name.kind == FileKind::kFolder ? "the folder"
                       : name.kind == FileKind::kLink ? "the link"
                                                      : nullptr;
    if (posix::OthersMayWrite(folder_) && !(folder_.mode & kSticky)) {
      Fault(at_, "the folder", "other users may write it");
      return false;
    }
    if (!Owned(name)) {
      Fault(next, kind ? std::string_view(kind) : what_,
            "it belongs to user " + posix::UserName(name.owner));
      return false;
    }
    return true;
  }

  std::string_view what_;
  uint32_t user_;
  std::string at_;  // the folder reached so far; empty for the root
  HostStat folder_;
  std::string problem_;
  std::deque<std::string> parts_;  // the names still to walk
  int links_ = 0;
};

}  // namespace

std::string DistrustOf(const std::string& host, std::string_view what) {
  if (host.empty()) return std::string(what) + ": it names no file";
  return TrustWalk(what).Check(host);
}

}  // namespace platform
