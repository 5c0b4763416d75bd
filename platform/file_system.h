// What the host knows of the file system a file lives on: its kind, how fine
// its modification times are, and whether this machine's clock stamps them.
// A cache that trusts a file while its time and length are unchanged is only
// as good as those times: two changes within one step of the times (a
// second on ext2 or on ext4 made with 128-byte inodes, two seconds on FAT,
// one tick of the kernel's coarse clock anywhere) leave the same time
// behind. So a look at a file that is no more than that step old vouches
// for nothing ("racy", as git calls such index entries): IsRacy says so,
// and the caches read the file again instead of trusting the look.
//
// The step is learned, never assumed: a device counts as keeping times
// finer than a second only once a file on it shows a time whose fraction of
// a second proves it, and then as fine as the largest power of ten that
// divides every such fraction seen. What is learned is kept per device for
// the life of the process (platform/state.h); ResetState forgets it.
//
// Where the times come from another machine's clock or a program's (NFS,
// SMB, FUSE, and file systems not known here) nothing bounds how far they
// lie from this machine's clock, so every look there is racy: the caches
// read such files every time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_info.h"

namespace platform {

inline constexpr int64_t kSecondNs = 1'000'000'000;

enum class FileSystemKind {
  kLocalDisk,  // ext2/3/4, xfs, btrfs, f2fs, zfs, ...: this machine's disks
  kTmpfs,
  kRamfs,
  kFat,  // FAT and exFAT
  kFuse,
  kNfs,
  kSmb,  // SMB and CIFS
  kOther,
};

struct FileSystem {
  FileSystemKind kind = FileSystemKind::kOther;
  // The step of its modification times, as learned: from 1 ns up to a
  // second, and two seconds on FAT whatever is seen.
  int64_t granularityNs = kSecondNs;
  // Whether this machine's clock stamps its times, so that they can be set
  // beside a reading of that clock.
  bool stampedByThisHost = false;
};

// The kind of a file system by the host's type number (Env::FileSystemType).
FileSystemKind KindOfType(int64_t type);
// The kind's name, for messages: "local disk", "tmpfs", "NFS", ...
const char* KindName(FileSystemKind kind);
// The step that a time with this many nanoseconds allows: the largest power
// of ten that divides its fraction of a second, capped at a second.
int64_t StepAllowedBy(int64_t modifiedNs);

// The file system of the file that info describes, as known so far, after
// learning from info's time. path names the file: the first look at a
// device asks the host what holds it. A device that cannot be told counts
// as kOther for this look and is asked again next time.
FileSystem FileSystemOf(std::string_view path, const FileInfo& info);
// The same for a file named by its host path.
FileSystem FileSystemOfHost(const std::string& host, const FileInfo& info);

// The type that the host's mount table (Linux's /proc/self/mountinfo) gives
// the file system on device, as "fuse.sshfs"; empty when it names none. It
// tells apart what the type number does not: the FUSE file systems.
std::string MountType(uint64_t device);

// A reading of the clock that stamps file times, for a look at a file:
// taken before the open or stat whose result is kept, as nanoseconds since
// the epoch. Every change the look misses comes after it, and so gets a
// time no earlier than it.
int64_t LookTime();

// Whether a look at the file, begun at lookedAtNs (LookTime), is racy: a
// later change of the file might leave the time and length that info shows.
// It is, when the file's time lies within its file system's step plus the
// host's timestamp tick before lookedAtNs, or after it, or when another
// clock stamps the file system's times.
bool IsRacy(std::string_view path, const FileInfo& info, int64_t lookedAtNs);
// The same, for a file system already known.
bool IsRacy(const FileSystem& fileSystem, int64_t modifiedNs, int64_t lookedAtNs);

}  // namespace platform
