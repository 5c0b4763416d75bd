// Which in-place writes a kill cannot leave half done.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Whether a write of size bytes at offset is done whole or not at all even
// when the process is killed in the middle of it. The host copies a write
// into a file one page at a time and stops for a fatal signal only between
// pages, so a write that lies within one page cannot be cut; a longer one
// must go through a staged file (staged_file.h).
bool WriteCannotTear(uint64_t offset, size_t size);

}  // namespace platform
