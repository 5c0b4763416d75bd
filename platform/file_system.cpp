#include "platform/file_system.h"

#include <sys/sysmacros.h>

#include <algorithm>
#include <optional>
#include <sstream>

#include "platform/env.h"
#include "platform/paths.h"
#include "platform/state.h"

namespace platform {
namespace {

struct KnownType {
  int64_t type;
  FileSystemKind kind;
};

// The host's type numbers (Linux's linux/magic.h and the file systems' own
// sources). A disk file system not listed here counts as kOther, whose
// times are never trusted: a missing entry costs speed, never data.
constexpr KnownType kKnownTypes[] = {
    {0xEF53, FileSystemKind::kLocalDisk},      // ext2, ext3, ext4
    {0x58465342, FileSystemKind::kLocalDisk},  // xfs
    {0x9123683E, FileSystemKind::kLocalDisk},  // btrfs
    {0xF2F52010, FileSystemKind::kLocalDisk},  // f2fs
    {0x2FC12FC1, FileSystemKind::kLocalDisk},  // zfs
    {0x3153464A, FileSystemKind::kLocalDisk},  // jfs
    {0x52654973, FileSystemKind::kLocalDisk},  // reiserfs
    {0xCA451A4E, FileSystemKind::kLocalDisk},  // bcachefs
    {0x3434, FileSystemKind::kLocalDisk},      // nilfs2
    {0x5346544E, FileSystemKind::kLocalDisk},  // ntfs3
    {0x794C7630, FileSystemKind::kLocalDisk},  // overlayfs: writes go to its local upper layer
    {0x01021994, FileSystemKind::kTmpfs},     {0x858458F6, FileSystemKind::kRamfs},
    {0x4D44, FileSystemKind::kFat},      // msdos, vfat
    {0x2011BAB0, FileSystemKind::kFat},  // exfat
    {0x65735546, FileSystemKind::kFuse},      {0x6969, FileSystemKind::kNfs},
    {0x517B, FileSystemKind::kSmb},      // smbfs
    {0xFF534D42, FileSystemKind::kSmb},  // cifs
    {0xFE534D42, FileSystemKind::kSmb},  // smb2, smb3
};

bool StampedByThisHost(FileSystemKind kind) {
  switch (kind) {
    case FileSystemKind::kLocalDisk:
    case FileSystemKind::kTmpfs:
    case FileSystemKind::kRamfs:
    case FileSystemKind::kFat:
      return true;
    default:
      return false;
  }
}

// The file system that holds path, asked of the host; nothing when the host
// cannot tell, or when path no longer names a file on device.
std::optional<FileSystem> AskHost(const std::string& host, uint64_t device) {
  Env& env = CurrentEnv();
  int64_t type = 0;
  if (env.FileSystemType(host, type)) return std::nullopt;
  HostStat stat;
  if (env.StatPath(host, true, stat) || stat.device != device) return std::nullopt;
  FileSystem fileSystem;
  fileSystem.kind = KindOfType(type);
  fileSystem.stampedByThisHost = StampedByThisHost(fileSystem.kind);
  if (fileSystem.kind == FileSystemKind::kFat) fileSystem.granularityNs = 2 * kSecondNs;
  return fileSystem;
}

}  // namespace

FileSystemKind KindOfType(int64_t type) {
  for (const KnownType& known : kKnownTypes)
    if (known.type == type) return known.kind;
  return FileSystemKind::kOther;
}

const char* KindName(FileSystemKind kind) {
  switch (kind) {
    case FileSystemKind::kLocalDisk:
      return "local disk";
    case FileSystemKind::kTmpfs:
      return "tmpfs";
    case FileSystemKind::kRamfs:
      return "ramfs";
    case FileSystemKind::kFat:
      return "FAT";
    case FileSystemKind::kFuse:
      return "FUSE";
    case FileSystemKind::kNfs:
      return "NFS";
    case FileSystemKind::kSmb:
      return "SMB";
    case FileSystemKind::kOther:
      break;
  }
  return "other";
}

int64_t StepAllowedBy(int64_t modifiedNs) {
  int64_t fraction = modifiedNs % kSecondNs;
  if (fraction < 0) fraction += kSecondNs;
  if (fraction == 0) return kSecondNs;
  int64_t step = 1;
  while (fraction % (step * 10) == 0) step *= 10;
  return step;
}

namespace {

// What info's time teaches of its file system's step.
FileSystem Learn(FileSystem& fileSystem, const FileInfo& info) {
  // FAT keeps two seconds whatever its times show: it rounds them down.
  if (fileSystem.kind != FileSystemKind::kFat)
    fileSystem.granularityNs = std::min(fileSystem.granularityNs, StepAllowedBy(info.modifiedNs));
  return fileSystem;
}

}  // namespace

FileSystem FileSystemOf(std::string_view path, const FileInfo& info) {
  auto& known = state().fileSystems;
  auto it = known.find(info.device);
  if (it == known.end()) return FileSystemOfHost(LocateHostPath(path), info);
  return Learn(it->second, info);
}

FileSystem FileSystemOfHost(const std::string& host, const FileInfo& info) {
  auto& known = state().fileSystems;
  auto it = known.find(info.device);
  if (it == known.end()) {
    std::optional<FileSystem> asked = AskHost(host, info.device);
    if (!asked) return FileSystem{};
    it = known.emplace(info.device, *asked).first;
  }
  return Learn(it->second, info);
}

int64_t LookTime() {
  return CurrentEnv().StampClockNs();
}

bool IsRacy(const FileSystem& fileSystem, int64_t modifiedNs, int64_t lookedAtNs) {
  if (!fileSystem.stampedByThisHost) return true;
  // A change after the look is stamped no earlier than the look's reading
  // of the same clock, rounded down to the step: it shows another time when
  // that lies past the file's. The tick is a margin for clocks that read
  // finer than they stamp. A time after the look is racy too.
  const int64_t window = fileSystem.granularityNs + CurrentEnv().TimestampTickNs();
  return modifiedNs >= lookedAtNs - window;
}

bool IsRacy(std::string_view path, const FileInfo& info, int64_t lookedAtNs) {
  return IsRacy(FileSystemOf(path, info), info.modifiedNs, lookedAtNs);
}

namespace {

constexpr const char* kMountTable = "/proc/self/mountinfo";
constexpr size_t kMostMountTableBytes = 1 << 20;

std::string ReadMountTable() {
  Env& env = CurrentEnv();
  FileHandle handle;
  if (env.Open(kMountTable, kOpenRead, handle)) return "";
  std::string table;
  char block[16384];
  size_t done = 0;
  while (table.size() < kMostMountTableBytes && !env.Read(handle, block, sizeof block, -1, done) &&
         done > 0)
    table.append(block, done);
  (void)env.Close(handle);
  return table;
}

}  // namespace

std::string MountType(uint64_t device) {
  // Each line: id, parent, major:minor, root, mount point, options,
  // optional fields, "-", type, source, options.
  const std::string wanted = std::to_string(major(device)) + ":" + std::to_string(minor(device));
  std::istringstream lines(ReadMountTable());
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string id, parent, numbers, field;
    if (!(fields >> id >> parent >> numbers) || numbers != wanted) continue;
    while (fields >> field && field != "-") {
    }
    if (fields >> field) return field;
  }
  return "";
}

}  // namespace platform
