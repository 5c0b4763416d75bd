#include "platform/kept_files.h"

#include <optional>

#include "platform/append_file.h"
#include "platform/failure.h"
#include "platform/file_info.h"
#include "platform/file_names.h"
#include "platform/host_defaults.h"
#include "platform/open_regular.h"
#include "platform/paths.h"
#include "platform/state.h"

namespace platform {
namespace {

// The file's length when its path still leads to the open file.
std::optional<uint64_t> StillNamed(const KeptFile& kept) {
  const FileInfo now = StatLocated(kept.host, kept.path);
  if (!now.isRegular() || now.device != kept.device || now.inode != kept.inode) return std::nullopt;
  return now.length;
}

void Open(KeptFile& kept, const std::string& path) {
  kept = KeptFile();
  FileInfo info;
  kept.file = OpenRegular(path, kOpenAppend | kOpenCreate, "open for appending", &info);
  kept.path = path;
  kept.host = LocateHostPath(path);
  kept.device = info.device;
  kept.inode = info.inode;
}

// The slot kept for path, or the one to reuse for it.
KeptFile& SlotFor(const std::string& path) {
  KeptFiles& files = state().keptFiles;
  for (KeptFile& kept : files.slots)
    if (kept.file.isOpen() && kept.path == path) return kept;
  KeptFile& reused = files.slots[files.next];
  files.next = (files.next + 1) % files.slots.size();
  reused = KeptFile();
  return reused;
}

}  // namespace

void AppendKept(const std::string& path, std::string_view text) {
  KeptFile& kept = SlotFor(path);
  try {
    std::optional<uint64_t> length;
    if (kept.file.isOpen()) length = StillNamed(kept);
    if (!length) Open(kept, path);
    AppendWholeText(kept.file, text, length);
    // Where an open file keeps its name from being renamed or deleted
    // (Windows), another program's rotation, reset or deletion of a log
    // must not meet one: the file is opened for each append there.
    if (!RenamesOverOpenFiles()) kept = KeptFile();
  } catch (const Failure&) {
    kept = KeptFile();
    throw;
  }
}

void CloseKeptFiles() {
  for (KeptFile& kept : state().keptFiles.slots) kept = KeptFile();
}

}  // namespace platform
