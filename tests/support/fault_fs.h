// A mount of the test file system (tests/faultfs): a folder shown at another
// one through FUSE, shortening or failing the reads and calls a test
// chooses. A mount lives as long as its object and is always taken down
// again, after a failed test too; should the test process die, the file
// system ends with it and its mount is removed.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace test {

class FaultFs {
 public:
  // Why no test file system can be mounted here (no root's powers, no
  // /dev/fuse, no fusermount3, or it was not built), or empty.
  static std::string Unavailable();

  // Shows backing at mountPoint (both existing folders) with the faults,
  // each an option of pickstep_faultfs ("--short-reads=1000", "--eio-from=2600",
  // "--reads-of=cfg", "--fail=rename:EIO:cfg"), and waits until it is there.
  FaultFs(const std::filesystem::path& backing, const std::filesystem::path& mountPoint,
          const std::vector<std::string>& faults);
  ~FaultFs();
  FaultFs(const FaultFs&) = delete;
  FaultFs& operator=(const FaultFs&) = delete;

  bool mounted() const { return mounted_; }
  // What the file system said when it could not be mounted.
  const std::string& failure() const { return failure_; }

 private:
  void WaitUntilMounted();
  void Unmount();

  std::filesystem::path mountPoint_;
  std::filesystem::path messages_;
  pid_t pid_ = -1;
  bool mounted_ = false;
  std::string failure_;
};

}  // namespace test
