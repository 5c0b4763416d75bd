// A file written under a private name beside the file it is to become and
// then given that name in one rename, so that a reader finds either the
// former file or the whole new one, never a part and never nothing, whatever
// happens to the writer: a full disk, a kill or a power cut. The new file is
// flushed before it takes the name and its folder after, so the rename is
// never on the disk before the bytes it names.
//
// The target is the file that the name leads to: a link is followed, so the
// link stays and the file it names gets the new content. A target that
// exists gives the new file its permissions, and its owner and group where
// this process may set them; a target that is not a regular file, or that
// this process may not write, is refused before anything is made. In a
// folder that other users may write (shared_folder.h) the name itself is the
// target: a link there, or another user's file, is refused, and the new file
// is no more open than the creation mask allows, as is one that cannot keep
// the former file's owner.
//
// The private file is locked from the moment it is made, and its name holds
// the writer's process number, so the staged files of writers that have
// ended (killed half way) are known and removed by the next writer.
#pragma once

#include <string>
#include <string_view>

#include "platform/file_info.h"
#include "platform/file_lock.h"
#include "platform/file_number.h"
#include "platform/host_file.h"

namespace platform {

class StagedFile {
 public:
  enum class Target {
    kFollowLinks,  // the file that target leads to, as a rewrite wants it
    kNameItself,   // the name target itself, for a file placed only if absent
  };

  // Creates the private file (target's name, this process's number, ".new")
  // in the target's folder, never over an existing file.
  explicit StagedFile(std::string_view target, Target kind = Target::kFollowLinks);
  // Removes the private file unless it has taken the target's name, as after
  // a failed Replace or PlaceIfAbsent. A removal that fails is a warning (the
  // failure that ended the write is the one to report), and the next writer
  // removes the file.
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  void Write(std::string_view text);
  // Flushes what was written to the disk.
  void Sync();
  // Takes the target's name, replacing the file that has it; flushes what
  // was written first, unless the lock was taken already (after a Sync).
  void Replace();
  // Takes the target's name unless a file has it; false then, and the
  // private file is removed. A swap file, whose content matters to nobody
  // after a crash, may skip the flushes.
  bool PlaceIfAbsent(bool flush = true);
  // The lock of the file: its own open, which has held the lock since the
  // file was made, so a writer's lock passes to the new file without a gap.
  // The file stays open until the lock is released. Taken before the file
  // takes the name, it is released before this object goes when the name
  // was not taken: a file system may keep a removed open file under a hidden
  // name until it is closed (NFS, FUSE), and one whose renames fail would
  // leave that name behind.
  FileLock TakeLock();
  int fileNumber() const { return number_.value(); }
  // The file the target's name led to when this was made.
  const FileInfo& former() const { return former_; }

 private:
  // Looks at the file the target leads to: it must be a regular file that
  // may be written, and in a shared folder one of the user's own.
  void LookAtFormer(bool shared);
  void CreatePrivateFile();
  // The former file's owner, group and mode pass to the new one.
  void TakeOverRights(bool shared);
  void FlushFolder();
  // PlaceIfAbsent where the file system gives no second names.
  HostError PlaceOverEmptyClaim();

  FileNumber number_;
  std::string target_;      // as given, for failures
  std::string hostTarget_;  // the host file that takes the new content
  std::string hostPath_;    // the private name
  HostFile file_;
  FileInfo former_;
  bool placed_ = false;
};

}  // namespace platform
