// Writing a databank file as a whole. Readers, ours or a peer's, must never
// see a missing or half-written databank, so the new content is written to a
// file beside the databank and renamed over it in one step. The swap file
// keeps its meaning for the family's other programs: it is created
// exclusively (a hard link to the former content, or a copy) before the
// rebuild and deleted after it, so their writers wait for it as before.
// When this process holds the databank's lock (lock.h), the new file is
// locked before it takes the name, so the lock covers the whole rebuild.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "databank/lock.h"

namespace Data {

struct RebuildNumbers {
  int serial = 0;      // file number of the new databank file
  int swapSerial = 0;  // file number under which the former content was read
};

// Rebuilds the existing databank file at path through the swap file swap:
// copies the lines that keep() accepts, unchanged and each ended by CR LF,
// then appends lastLine (with CR LF) unless it is empty. When a file named
// swap exists already, the rebuild fails with nothing changed, unless
// reallocate is given: it is then asked for the swap path again (it waits
// for the other writer, as AllocateSwap does) and the rebuild goes on.
RebuildNumbers RebuildDatabank(const std::string& path, std::string swap,
                               const std::function<bool(std::string_view)>& keep,
                               std::string_view lastLine,
                               const std::function<std::string()>& reallocate = {});

// Creates the databank file at path holding text, in one step, and hands
// its lock to lock. Returns false, creating nothing, when a file exists at
// path by then (another writer was first): the caller locks it and decides
// again.
bool CreateDatabankFile(const std::string& path, std::string_view text, DatabankLock& lock);

// The points inside a rebuild, in their order. Tests stop a writer at each
// of them to show that a writer dying anywhere costs no data.
enum class RebuildStep { kSwapCreated, kNewFileCreated, kNewFileWritten, kReplaced, kSwapDeleted };
// Called at each step when set; unset outside tests.
void SetRebuildHook(std::function<void(RebuildStep)> hook);

}  // namespace Data
