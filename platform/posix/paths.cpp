#include "platform/paths.h"

#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/env.h"
#include "platform/failure.h"
#include "platform/host.h"
#include "platform/state.h"

namespace platform {
namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

bool IsDriveLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

bool HasDrive(std::string_view path) {
  return path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':';
}

std::string HostWorkingDirectory() {
  char buffer[PATH_MAX];
  if (!getcwd(buffer, sizeof buffer)) return "/";
  return buffer;
}

// The host folder of a drive letter.
std::string DriveFolder(char letter) {
  if (LowerAscii(letter) == 'z') return "";
  return Host().driveRoot + "/" + std::string(1, LowerAscii(letter));
}

// Appends the Windows-relative tail (after any drive) with "/" separators.
void AppendTail(std::string& host, std::string_view tail) {
  if (!tail.empty() && !IsSeparator(tail.front())) host += '/';
  const size_t from = host.size();
  AppendAnsiAsUtf8(host, tail);
  for (size_t at = from; at < host.size(); ++at)
    if (host[at] == '\\') host[at] = '/';
}

bool NamesMatchIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  std::string ua = Utf8ToAnsi(a), ub = Utf8ToAnsi(b);
  if (ua.size() != ub.size()) return false;
  for (size_t i = 0; i < ua.size(); ++i) {
    auto x = static_cast<unsigned char>(ua[i]), y = static_cast<unsigned char>(ub[i]);
    auto up = [](unsigned char c) -> unsigned char {
      if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 32;
      return c;
    };
    if (up(x) != up(y)) return false;
  }
  return true;
}

// The entry of folder whose name matches name without regard to case.
std::string FindInFolder(const std::string& folder, std::string_view name) {
  std::vector<std::string> names;
  if (CurrentEnv().ListFolder(folder, names)) return "";
  for (const std::string& entry : names)
    if (NamesMatchIgnoringCase(entry, name)) return entry;
  return "";
}

bool Exists(const std::string& host) {
  HostStat stat;
  return !CurrentEnv().StatPath(host, false, stat);
}

// The folder part of a host path ("/" for a name in the root).
std::string FolderOf(const std::string& host) {
  size_t slash = host.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : host.substr(0, slash);
}

// Makes the host folder and any missing folders above it.
void MakeFolders(const std::string& folder, std::string_view path) {
  if (folder.empty() || folder == "/" || Exists(folder)) return;
  MakeFolders(FolderOf(folder), path);
  HostError error = CurrentEnv().MakeFolder(folder, false);
  if (error && error != HostError::kExists) FailHost("create drive folder", path, error);
}

}  // namespace

std::string HostPathOf(std::string_view path) {
  // The host would read such a name only up to the NUL and so name another
  // file; no Windows name holds one.
  if (path.find('\0') != std::string_view::npos)
    Fail("name file", path, "the name holds a NUL character");
  std::string host;
  if (HasDrive(path)) {
    // A path with a drive depends on the drive root alone, and one store
    // operation converts its databank's path several times: the last
    // conversion is kept.
    State& s = state();
    const std::string& root = Host().driveRoot;
    if (!s.lastDriveHost.empty() && path == s.lastDrivePath && root == s.lastDriveRoot)
      return s.lastDriveHost;
    host = DriveFolder(path[0]);
    host.reserve(host.size() + path.size() + 1);
    AppendTail(host, path.substr(2));
    if (host.empty()) host = "/";
    s.lastDrivePath.assign(path);
    s.lastDriveRoot = root;
    s.lastDriveHost = host;
    return host;
  }
  if (!path.empty() && IsSeparator(path[0])) {
    // Rooted without a drive: the root of the working directory's drive.
    std::string cwd = WorkingDirectory();
    host = DriveFolder(cwd[0]);
    AppendTail(host, path);
    return host;
  }
  host = HostWorkingDirectory();
  if (host == "/") host.clear();
  AppendTail(host, path);
  return host;
}

std::string WindowsFormOf(std::string_view hostPath) {
  std::string host(hostPath);
  if (host.empty() || host.front() != '/') host = HostWorkingDirectory() + "/" + host;
  const std::string& root = Host().driveRoot;
  std::string form;
  if (host.size() >= root.size() + 2 && host.compare(0, root.size(), root) == 0 &&
      host[root.size()] == '/' && IsDriveLetter(host[root.size() + 1]) &&
      (host.size() == root.size() + 2 || host[root.size() + 2] == '/') &&
      LowerAscii(host[root.size() + 1]) != 'z') {
    form = std::string(1, static_cast<char>(host[root.size() + 1] & ~0x20)) + ":";
    std::string rest = host.substr(root.size() + 2);
    form += rest.empty() ? "\\" : rest;
  } else {
    form = "Z:" + host;
  }
  for (char& c : form)
    if (c == '/') c = '\\';
  // Collapse runs of separators that the host tolerates but texts should not show.
  std::string collapsed;
  for (char c : form) {
    if (c == '\\' && !collapsed.empty() && collapsed.back() == '\\') continue;
    collapsed += c;
  }
  if (collapsed.size() > 3 && collapsed.back() == '\\') collapsed.pop_back();
  return Utf8ToAnsi(collapsed);
}

std::string LocateHostPath(std::string_view windowsPath) {
  std::string host = HostPathOf(windowsPath);
  if (Exists(host)) return host;
  // Walk the components, replacing each missing one by its case-insensitive match.
  std::string resolved;
  size_t pos = host[0] == '/' ? 1 : 0;
  bool matching = true;
  while (pos <= host.size()) {
    size_t next = host.find('/', pos);
    if (next == std::string::npos) next = host.size();
    std::string_view part(host.data() + pos, next - pos);
    pos = next + 1;
    if (part.empty()) continue;
    std::string candidate = resolved + "/" + std::string(part);
    if (matching && !Exists(candidate) && part != "." && part != "..") {
      std::string match = FindInFolder(resolved, part);
      if (!match.empty()) {
        candidate = resolved + "/" + match;
      } else {
        matching = false;
      }
    }
    resolved = candidate;
  }
  return resolved.empty() ? "/" : resolved;
}

std::string FullPath(std::string_view windowsPath) {
  return WindowsFormOf(LocateHostPath(windowsPath));
}

void EnsureDriveFolder(std::string_view windowsPath) {
  char letter;
  if (HasDrive(windowsPath)) {
    letter = windowsPath[0];
  } else if (!windowsPath.empty() && IsSeparator(windowsPath[0])) {
    letter = WorkingDirectory()[0];
  } else {
    return;
  }
  std::string folder = DriveFolder(letter);
  if (folder.empty()) return;
  MakeFolders(folder, std::string(1, letter) + ":\\");
}

std::string FollowLinks(const std::string& host, std::string_view path) {
  // As many links as the host itself follows in one name.
  constexpr int kMaxLinks = 40;
  std::string at = host;
  for (int hops = 0; hops <= kMaxLinks; ++hops) {
    HostStat stat;
    if (CurrentEnv().StatPath(at, false, stat) || stat.kind != FileKind::kLink) return at;
    std::string target;
    if (HostError error = CurrentEnv().ReadLink(at, target)) FailHost("follow link", path, error);
    if (target.empty()) Fail("follow link", path, "the link names nothing");
    at = target.front() == '/' ? target : FolderOf(at) + "/" + target;
  }
  FailHost("follow link", path, HostError::kLinkAtName);
}

std::string HostFolderOf(const std::string& host) {
  return FolderOf(host);
}

std::string WorkingDirectory() {
  return WindowsFormOf(HostWorkingDirectory());
}

}  // namespace platform
