/*
 * Keeps one process-wide table of open Win32 handles behind a mutex, where an open's number is its
 * index plus 3. EnterOpenFile fills the first freed slot before growing, so numbers are reused as
 * POSIX descriptors are. TakeOpenFile frees a slot by resetting it, and its INVALID_HANDLE_VALUE
 * marks it free. The other calls act only while the number names a live entry.
 */
#include "platform/windows/open_files.h"

#include <mutex>
#include <vector>

namespace platform::windows {
namespace {

// Numbers 0 to 2 stay the standard streams' in every reader's mind.
constexpr int kFirstNumber = 3;

struct Table {
  std::mutex mutex;
  std::vector<OpenFile> files;  // index = number - kFirstNumber
};

// Built on first use, so the table exists before any open whatever the order of static
// initialisation.
Table& table() {
  static Table t;
  return t;
}

// Number 3 gives index 0; a number below 3, past the end or naming a freed slot gives nullptr.
OpenFile* Slot(Table& t, FileHandle opened) {
  const intptr_t index = opened.value() - kFirstNumber;
  if (index < 0 || static_cast<size_t>(index) >= t.files.size()) return nullptr;
  OpenFile& file = t.files[static_cast<size_t>(index)];
  return file.handle == INVALID_HANDLE_VALUE ? nullptr : &file;
}

}  // namespace

FileHandle EnterOpenFile(const OpenFile& file) {
  Table& t = table();
  std::lock_guard<std::mutex> hold(t.mutex);
  for (size_t i = 0; i < t.files.size(); ++i) {
    if (t.files[i].handle != INVALID_HANDLE_VALUE) continue;
    t.files[i] = file;
    return FileHandle(static_cast<intptr_t>(i) + kFirstNumber);
  }
  t.files.push_back(file);
  return FileHandle(static_cast<intptr_t>(t.files.size()) - 1 + kFirstNumber);
}

// Copies the entry out, so the caller's copy does not follow a later SetPosition or SetLocked.
bool FindOpenFile(FileHandle opened, OpenFile& file) {
  Table& t = table();
  std::lock_guard<std::mutex> hold(t.mutex);
  const OpenFile* slot = Slot(t, opened);
  if (slot) file = *slot;
  return slot != nullptr;
}

void SetLocked(FileHandle opened, bool locked) {
  Table& t = table();
  std::lock_guard<std::mutex> hold(t.mutex);
  if (OpenFile* slot = Slot(t, opened)) slot->locked = locked;
}

void SetPosition(FileHandle opened, uint64_t position) {
  Table& t = table();
  std::lock_guard<std::mutex> hold(t.mutex);
  if (OpenFile* slot = Slot(t, opened)) slot->position = position;
}

HANDLE TakeOpenFile(FileHandle opened) {
  Table& t = table();
  std::lock_guard<std::mutex> hold(t.mutex);
  OpenFile* slot = Slot(t, opened);
  if (!slot) return INVALID_HANDLE_VALUE;
  const HANDLE handle = slot->handle;
  *slot = OpenFile{};
  return handle;
}

}  // namespace platform::windows
