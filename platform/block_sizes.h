// How many bytes the host layer and the writers move per call. A fuzzing
// build divides every size by 2^PICKSTEP_BLOCK_SHIFT (cmake/Hardening.cmake
// sets it), so that short inputs already cross each boundary the full sizes
// have, in the same proportions.
#pragma once

#include <cstddef>

#ifndef PICKSTEP_BLOCK_SHIFT
#define PICKSTEP_BLOCK_SHIFT 0
#endif

namespace platform {

inline constexpr size_t kBlockShift = PICKSTEP_BLOCK_SHIFT;
// What a file copy reads and a rebuild or an interface rewrite writes at once.
inline constexpr size_t kCopyBlockBytes = (64 * 1024) >> kBlockShift;
inline constexpr size_t kWriteBlockBytes = (64 * 1024) >> kBlockShift;
// A line reader's block: large enough that a databank of some dozens of KiB
// is read in one call, small enough to stay in the processor's cache.
inline constexpr size_t kLineBlockBytes = (128 * 1024) >> kBlockShift;
// The most of a line that a scan or a copy holds before it takes the line's
// first part for it and passes over or streams the rest.
inline constexpr size_t kHeldLineBytes = (128 * 1024) >> kBlockShift;
// A line reader's first read of a file larger than its block.
inline constexpr size_t kFirstReadBytes = (4 * 1024) >> kBlockShift;

}  // namespace platform
