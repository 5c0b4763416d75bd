// pickstep_faultfs: a file system for the tests that shows a scratch folder
// at another one and goes wrong there on purpose: it shortens reads, fails
// reads from a chosen byte on, and fails chosen calls with a chosen errno
// value. It runs in the foreground until it is unmounted or sent SIGTERM.
//
//   pickstep_faultfs BACKING MOUNTPOINT [--short-reads=N] [--eio-from=X]
//                    [--reads-of=TEXT] [--fail=CALL:ERRNO[:TEXT]]...
//                    [--hide-removed-open-files]
//
// --reads-of limits the read faults to paths that hold TEXT; --fail makes
// every CALL (open, write, fsync, fsyncdir, unlink, link, rename, flock,
// mkdir, rmdir, truncate, utimens, chmod, chown, statfs) with a path that
// holds TEXT fail with ERRNO (a name such as EIO, or a number);
// --hide-removed-open-files keeps a removed open file under a hidden name
// until it is closed, as libfuse does by default.
#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/faultfs/operations.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s BACKING MOUNTPOINT [FAULT]...\n", argv[0]);
    return 2;
  }
  char folder[PATH_MAX];
  if (!realpath(argv[1], folder)) {
    std::perror(argv[1]);
    return 2;
  }
  faultfs::Faults faults;
  for (int i = 3; i < argc; ++i) {
    std::string message;
    if (!faultfs::ParseOption(argv[i], faults, message)) {
      std::fprintf(stderr, "%s: %s\n", argv[0], message.c_str());
      return 2;
    }
  }
  faultfs::Configure(folder, faults);
  // The kernel has applied the caller's creation mask already.
  umask(0);
  // Threads, so that a caller waiting for a lock holds up nobody else.
  std::string options =
      "fsname=pickstep-faultfs,subtype=faultfs,default_permissions,allow_other,auto_unmount";
  std::vector<char*> args{argv[0], const_cast<char*>("-f"), const_cast<char*>("-o"), options.data(),
                          argv[2]};
  return fuse_main(static_cast<int>(args.size()), args.data(), &faultfs::Operations(), nullptr);
}
