// The calls of the test file system: each passes through to the same name
// under the backing folder, unless the faults chosen at mount time make it
// fail or give fewer bytes. The file system keeps no state of its own, so
// what the store sees through it is what the backing folder holds.
#pragma once

#define FUSE_USE_VERSION 31
#include <fuse.h>

#include <string>

#include "tests/faultfs/faults.h"

namespace faultfs {

// The backing folder (an absolute path) and the faults, before mounting.
void Configure(std::string backing, Faults faults);

const fuse_operations& Operations();

}  // namespace faultfs
