#include "platform/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include "platform/paths.h"

namespace platform {
namespace {

// The buffer of the last read, kept for the next: a count that reads its
// databank at every page of the wizard should not pay the host's page
// faults for a fresh one each time.
struct Spare {
  std::unique_ptr<char[]> data;
  size_t size = 0;
};

char* BufferOf(size_t size) {
  static Spare spare;
  if (spare.size < size) {
    spare.data.reset(new char[size]);
    spare.size = size;
  }
  return spare.data.get();
}

// Without O_NONBLOCK a pipe would hold the open until a writer came.
int OpenForReading(const std::string& host) {
  int fd;
  do {
    fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Reads up to size bytes; -1 when the host refuses.
ssize_t ReadUpTo(int fd, char* data, size_t size) {
  size_t total = 0;
  while (total < size) {
    ssize_t n = ::read(fd, data + total, size - total);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    total += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(total);
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

bool ReadWholeFile(std::string_view path, uint64_t mostBytes, WholeFile& file) {
  FileNumber number;
  // The exact name first, then without regard to letter case, as every open.
  std::string host = HostPathOf(path);
  int fd = OpenForReading(host);
  if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) {
    std::string located = LocateHostPath(path);
    if (located != host) fd = OpenForReading(located);
  }
  Descriptor open(fd);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const auto length = static_cast<uint64_t>(st.st_size);
  if (length > mostBytes) return false;
  // One byte more than the file: a file that grew since is seen as such.
  const size_t asked = static_cast<size_t>(length) + 1;
  char* data = BufferOf(asked);
  ssize_t n = ReadUpTo(fd, data, asked);
  if (n < 0 || static_cast<uint64_t>(n) > length) return false;
  file.info.exists = true;
  file.info.isRegular = true;
  file.info.length = length;
  file.info.modifiedNs =
      static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  file.info.device = st.st_dev;
  file.info.inode = st.st_ino;
  file.info.links = st.st_nlink;
  file.number = number.value();
  file.bytes = std::string_view(data, static_cast<size_t>(n));
  return true;
}

}  // namespace platform
