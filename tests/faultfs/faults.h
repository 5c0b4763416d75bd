// What the test file system does wrong, as its command line asks: reads
// that give fewer bytes than asked, reads that fail from a chosen byte on,
// and calls that fail with a chosen errno value. A real file system may do
// each of these (a short read is allowed by POSIX and common on FUSE and
// network file systems), so the store must come through them all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace faultfs {

// A call that fails: its name ("rename", "open", ...), the errno value, and
// a text that one of its paths must hold (any path when empty).
struct FailedCall {
  std::string call;
  int error = 0;
  std::string pathPart;
};

struct Faults {
  size_t shortReads = 0;   // a read gives at most this many bytes; 0: as asked
  int64_t errorFrom = -1;  // a read fails with EIO from this byte on; -1: never
  std::string readsOf;     // read faults only on paths holding this; empty: all
  std::vector<FailedCall> calls;
  // An open file that is removed keeps a hidden name until it is closed,
  // as libfuse does by default and NFS does, instead of going at once.
  bool hideRemovedOpenFiles = false;
};

// Takes one option ("--short-reads=N", "--eio-from=X", "--reads-of=TEXT",
// "--fail=CALL:ERRNO[:TEXT]", "--hide-removed-open-files"); false with a
// message when it is not one.
bool ParseOption(std::string_view option, Faults& faults, std::string& message);

// The errno value the call must fail with (0: it goes through); other is
// the second path of a call that has two, or empty.
int FailureOf(const Faults& faults, std::string_view call, std::string_view path,
              std::string_view other = {});

// How many bytes a read of size bytes at offset of path may give, or minus
// the errno value it must fail with.
int64_t ReadAllowance(const Faults& faults, std::string_view path, size_t size, int64_t offset);

}  // namespace faultfs
