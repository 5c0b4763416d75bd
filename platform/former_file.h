// A second name for a file, kept while a transaction may have to give the
// file its name back: a rewrite puts a new file under the name, and undoing
// it renames the former file back. A second name takes no room on the disk,
// so an undo works on a full disk too. The name holds the process number and
// the file's lock keeps it in use, so a second name left by a writer that has
// ended is removed by the next writer (left_overs.h).
#pragma once

#include <string>
#include <string_view>

#include "platform/env.h"

namespace platform {

// The host file whose second names a transaction on the file at path keeps:
// the file that path leads to, links followed, except in a folder that other
// users may write, where the name itself counts.
std::string SecondNameTarget(std::string_view path);

// Removes the second names "<file>.<process>.former" of the file at path
// (described by locked, as the caller's lock found it) that writers which
// have ended left beside it, so that the file has its one name again; the
// caller holds the file's lock and is in no transaction on it. A name that
// leads to another file, or whose writer lives, stays.
void ReclaimFormerNames(std::string_view path, const HostStat& locked);

// What writers that have ended left of the file at path, which the caller
// has just locked (locked): its second names at once, as they would stop
// every write in place and append where other users may write, and its
// staged files and older second names at most once a minute (left_overs.h).
void ReclaimLeftOversOf(std::string_view path, const HostStat& locked);

class FormerFile {
 public:
  // Gives the file that path leads to (links followed, except in a folder
  // that other users may write) the second name "<file>.<process>.former"
  // beside it.
  explicit FormerFile(std::string_view path);
  // Removes the second name, unless it was restored.
  ~FormerFile();
  FormerFile(const FormerFile&) = delete;
  FormerFile& operator=(const FormerFile&) = delete;

  // The former file takes its name back, replacing the file that has it.
  void Restore();
  // Whether the file system gave the second name.
  bool kept() const { return kept_; }

 private:
  std::string path_;  // as given, for failures
  std::string hostTarget_;
  std::string hostFormer_;
  bool kept_ = false;
  bool restored_ = false;
};

}  // namespace platform
