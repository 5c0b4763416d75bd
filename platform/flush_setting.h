// Whether writes are flushed to the disk one by one, a setting of the
// process read once from its environment.
#pragma once

namespace platform {

// Whether appends and in-place writes are flushed to the disk before they
// count as done. Replacing a whole file always flushes; these are left to
// the host's write-back unless TALV_FLUSH_WRITES is set to 1 (or yes, true).
bool FlushEveryWrite();
void SetFlushEveryWrite(bool flush);

}  // namespace platform
