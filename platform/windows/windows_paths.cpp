// Path texts on Windows are the host's own: C:\FileLoc is that file. The
// host paths below this layer are the same texts in UTF-8 with "/" between
// folders, which Win32 takes as it takes "\". Only where TALV_ROOT names a
// drive root (the tests' scratch worlds) does a drive letter X: stand for the
// folder "x" under it, as on POSIX, so that no test writes to a real drive;
// Z: then stays the host's own, where the tests keep their scratch folders
// (under Wine Z: is the root of the Linux file system).
#include <windows.h>

#include <cstdlib>
#include <string>

#include "platform/codepage.h"
#include "platform/env.h"
#include "platform/failure.h"
#include "platform/host.h"
#include "platform/paths.h"
#include "platform/user_program_dir.h"
#include "platform/windows/wide_text.h"

namespace platform {
namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

bool HasDrive(std::string_view path) {
  const char c = path.size() >= 2 && path[1] == ':' ? path[0] : '\0';
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

std::string Forward(std::string text) {
  for (char& c : text)
    if (c == '\\') c = '/';
  return text;
}

std::string HostWorkingDirectory() {
  wchar_t buffer[MAX_PATH * 4];
  const DWORD length = GetCurrentDirectoryW(MAX_PATH * 4, buffer);
  if (length == 0 || length >= MAX_PATH * 4) return "C:/";
  return Forward(windows::Utf8Of(std::wstring_view(buffer, length)));
}

// The drive root's folder of a drive letter, while TALV_ROOT names one.
std::string MappedDrive(char letter) {
  return Host().driveRoot + "/" + std::string(1, LowerAscii(letter));
}

std::string Absolute(std::string_view path) {
  if (HasDrive(path) && path.size() >= 3 && IsSeparator(path[2])) return std::string(path);
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) return std::string(path);
  const std::string cwd = HostWorkingDirectory();
  if (!path.empty() && IsSeparator(path[0])) return cwd.substr(0, 2) + std::string(path);
  return cwd + (cwd.back() == '/' ? "" : "/") + std::string(path);
}

// Collapses runs of separators inside the path (a UNC path keeps its two).
std::string Collapsed(const std::string& form) {
  std::string collapsed;
  for (size_t i = 0; i < form.size(); ++i) {
    if (i > 1 && form[i] == '\\' && collapsed.back() == '\\') continue;
    collapsed += form[i];
  }
  if (collapsed.size() > 3 && collapsed.back() == '\\') collapsed.pop_back();
  return collapsed;
}

// Whether a file system of Windows could hold the path: none holds a name
// of more than 255 UTF-16 units (NTFS, FAT, exFAT, ReFS) or a path longer
// than the 32767 units of the kernel's own texts.
bool MayExist(std::wstring_view wide) {
  constexpr size_t kMostNameUnits = 255;
  constexpr size_t kMostPathUnits = 32767;
  if (wide.size() > kMostPathUnits) return false;
  size_t start = 0;
  for (size_t at = 0; at <= wide.size(); ++at) {
    if (at < wide.size() && wide[at] != L'/' && wide[at] != L'\\') continue;
    if (at - start > kMostNameUnits) return false;
    start = at + 1;
  }
  return true;
}

// The existing path as the file system spells its names; empty when it
// does not exist. A path that cannot exist is not asked about (Wine's
// GetLongPathNameW, moreover, runs past its own buffer on a long one).
std::string StoredSpelling(const std::string& host) {
  const std::wstring wide = windows::WideOf(host);
  if (!MayExist(wide)) return "";
  const DWORD size = GetLongPathNameW(wide.c_str(), nullptr, 0);
  if (size == 0) return "";
  std::wstring stored(size, L'\0');
  const DWORD length = GetLongPathNameW(wide.c_str(), stored.data(), size);
  if (length == 0 || length >= size) return "";
  stored.resize(length);
  return Forward(windows::Utf8Of(stored));
}

bool Exists(const std::string& host) {
  return GetFileAttributesW(windows::WideOf(host).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A standard user may not make files at the root of the system drive, and
// Windows gives the older programs of the family, which carry no manifest,
// their own copy of such a name in %LOCALAPPDATA%\VirtualStore instead,
// which they then read before the real file. So a name at the root (C:\FileLoc)
// is that copy when it exists, else the real file when it exists, else the
// copy when the root is closed to this user: every program of the family
// then finds the same file.
std::string RootLevelHost(const std::string& host) {
  const char* systemDrive = std::getenv("SystemDrive");
  const char* local = std::getenv("LOCALAPPDATA");
  const bool atRoot =
      HasDrive(host) && host.size() > 3 && host[2] == '/' && host.find('/', 3) == std::string::npos;
  if (!atRoot || !systemDrive || !local || LowerAscii(systemDrive[0]) != LowerAscii(host[0]))
    return host;
  const std::string copy = Forward(local) + "/VirtualStore/" + host.substr(3);
  if (Exists(copy)) return copy;
  if (Exists(host)) return host;
  static const bool rootOpen = FolderWritable(host.substr(0, 3));
  return rootOpen ? host : copy;
}

// A path made absolute while drive letters lead into the drive root: one
// rooted without a drive lies on the drive the working directory has there
// (C: for a folder under the drive root's "c"), not on the host's drive.
std::string MappedAbsolute(const std::string& host) {
  if (HasDrive(host)) return host;
  const bool rooted =
      !host.empty() && IsSeparator(host[0]) && !(host.size() > 1 && IsSeparator(host[1]));
  const std::string cwd = WorkingDirectory();
  return rooted && HasDrive(cwd) ? cwd.substr(0, 2) + host : Absolute(host);
}

}  // namespace

std::string HostPathOf(std::string_view path) {
  if (path.find('\0') != std::string_view::npos)
    Fail("name file", path, "the name holds a NUL character");
  std::string host = Forward(AnsiToUtf8(path));
  const std::string& root = Host().driveRoot;
  if (root.empty()) return RootLevelHost(Absolute(host));
  host = MappedAbsolute(host);
  if (!HasDrive(host) || LowerAscii(host[0]) == 'z') return host;
  return MappedDrive(host[0]) + host.substr(2);
}

std::string WindowsFormOf(std::string_view hostPath) {
  std::string host = Absolute(Forward(std::string(hostPath)));
  const std::string root = Forward(Host().driveRoot);
  std::string form = host;
  const size_t after = root.size() + 2;
  const bool mapped = !root.empty() && host.size() >= after &&
                      host.compare(0, root.size(), root) == 0 && host[root.size()] == '/' &&
                      (host.size() == after || host[after] == '/');
  if (mapped) {
    form = std::string(1, static_cast<char>(host[root.size() + 1] & ~0x20)) + ":";
    const std::string rest = host.substr(after);
    form += rest.empty() ? "/" : rest;
  }
  for (char& c : form)
    if (c == '/') c = '\\';
  return Utf8ToAnsi(Collapsed(form));
}

// Windows itself finds names without regard to letter case; the names that
// exist are spelled as the file system stores them.
std::string LocateHostPath(std::string_view windowsPath) {
  const std::string host = HostPathOf(windowsPath);
  std::string stored = StoredSpelling(host);
  if (!stored.empty()) return stored;
  const size_t slash = host.find_last_of('/');
  if (slash == std::string::npos || slash < 3) return host;
  stored = StoredSpelling(host.substr(0, slash));
  return stored.empty() ? host : stored + host.substr(slash);
}

std::string FullPath(std::string_view windowsPath) {
  return WindowsFormOf(LocateHostPath(windowsPath));
}

void EnsureDriveFolder(std::string_view windowsPath) {
  if (Host().driveRoot.empty() || !HasDrive(windowsPath)) return;
  const std::string drive = MappedDrive(windowsPath[0]);
  // Each missing folder from the top down to the drive's own.
  for (size_t at = 3; at <= drive.size(); ++at) {
    if (at < drive.size() && !IsSeparator(drive[at])) continue;
    const std::string folder = drive.substr(0, at);
    HostStat stat;
    if (!CurrentEnv().StatPath(folder, true, stat)) continue;
    const HostError error = CurrentEnv().MakeFolder(folder, false);
    if (error && error != HostError::kExists) FailHost("create drive folder", windowsPath, error);
  }
}

// A link leads to the whole path of the file at its end (ReadLink). A link
// whose file is missing stays the name, which a rebuild then refuses as a
// link instead of making the file it would lead to.
std::string FollowLinks(const std::string& host, std::string_view) {
  Env& env = CurrentEnv();
  HostStat stat;
  std::string target;
  if (env.StatPath(host, false, stat) || stat.kind != FileKind::kLink) return host;
  return env.ReadLink(host, target) ? host : target;
}

std::string HostFolderOf(const std::string& host) {
  const size_t slash = host.find_last_of("/\\");
  if (slash == std::string::npos) return ".";
  // The folder of C:/x is the drive's root C:/, not C:, the drive's present folder.
  if (slash == 2 && HasDrive(host)) return host.substr(0, 3);
  return slash == 0 ? host.substr(0, 1) : host.substr(0, slash);
}

std::string WorkingDirectory() {
  return WindowsFormOf(HostWorkingDirectory());
}

}  // namespace platform
