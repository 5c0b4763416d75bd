/*
 * Bare system-call versions of the store's file operations, each opening, working and closing on
 * its own. Every failed call is thrown as a runtime_error carrying errno's text. WriteAll loops
 * over short writes, either at the file position or at an explicit offset through pwrite. The read
 * helpers fill a caller's buffer that grows by at least 4 KiB at a time and is kept for the next
 * call.
 */
#include "bench/floors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace bench::floor {
namespace {

// errno is read here, so Fail must be called straight after the failing call, before anything else
// can change errno.
[[noreturn]] void Fail(const char* what, const std::string& path) {
  throw std::runtime_error(std::string(what) + " " + path + ": " + std::strerror(errno));
}

int Open(const std::string& path, int flags) {
  // The 0666 mode only matters with O_CREAT and is reduced by the umask. O_CLOEXEC keeps the
  // descriptor out of any child spawned meanwhile.
  int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) Fail("open", path);
  return fd;
}

// An offset of -1 writes at the file position, which is the end under O_APPEND. Otherwise each
// pwrite advances the offset by what it wrote: for 10 bytes at offset 100, a write of 6 then goes
// on with 4 at 106.
void WriteAll(int fd, std::string_view bytes, const std::string& path, off_t offset = -1) {
  while (!bytes.empty()) {
    ssize_t n = offset < 0 ? ::write(fd, bytes.data(), bytes.size())
                           : ::pwrite(fd, bytes.data(), bytes.size(), offset);
    if (n < 0) Fail("write", path);
    bytes.remove_prefix(static_cast<size_t>(n));
    if (offset >= 0) offset += n;
  }
}

}  // namespace

// The stat's result is discarded; only the cost of the call is wanted.
void StatOnce(const std::string& hostPath) {
  struct stat st;
  if (::stat(hostPath.c_str(), &st) != 0) Fail("stat", hostPath);
}

void CheckedLine(const std::string& logHost, int fd, std::string_view line) {
  StatOnce(logHost);
  WriteAll(fd, line, logHost);
}

size_t ReadAll(const std::string& hostPath, std::vector<char>& buffer) {
  int fd = Open(hostPath, O_RDONLY);
  size_t total = 0;
  for (;;) {
    // When fewer than 4096 bytes are free, the buffer grows to total + 4096 + its size. An empty
    // buffer becomes 4096 bytes; after a full read it becomes 12288.
    if (buffer.size() < total + 4096) buffer.resize(total + 4096 + buffer.size());
    size_t asked = buffer.size() - total;
    ssize_t n = ::read(fd, buffer.data() + total, asked);
    if (n < 0) Fail("read", hostPath);
    total += static_cast<size_t>(n);
    // A regular file gives less than asked only at its end; once the buffer
    // has grown to the file, one read takes it all.
    if (static_cast<size_t>(n) < asked) break;
  }
  ::close(fd);
  return total;
}

size_t ReadToEnd(const std::string& hostPath, std::vector<char>& buffer) {
  int fd = Open(hostPath, O_RDONLY);
  size_t total = 0;
  for (;;) {
    if (buffer.size() < total + 4096) buffer.resize(total + 4096 + buffer.size());
    ssize_t n = ::read(fd, buffer.data() + total, buffer.size() - total);
    if (n < 0) Fail("read", hostPath);
    // Only a read that returns nothing ends the loop, so short reads before the end are followed
    // by further reads.
    if (n == 0) break;
    total += static_cast<size_t>(n);
  }
  ::close(fd);
  return total;
}

void AppendText(const std::string& hostPath, std::string_view text, bool flush) {
  // There is no O_CREAT here, so a file that does not exist fails the open and throws.
  int fd = Open(hostPath, O_WRONLY | O_APPEND);
  WriteAll(fd, text, hostPath);
  if (flush && ::fsync(fd) != 0) Fail("flush", hostPath);
  ::close(fd);
}

void WriteAt(const std::string& hostPath, uint64_t offset, std::string_view bytes, bool flush) {
  // A write beyond the current end extends the file.
  int fd = Open(hostPath, O_RDWR);
  WriteAll(fd, bytes, hostPath, static_cast<off_t>(offset));
  if (flush && ::fsync(fd) != 0) Fail("flush", hostPath);
  ::close(fd);
}

void ReplaceWith(const std::string& hostPath, std::string_view bytes, bool durable) {
  std::string fresh = hostPath + ".new";
  // O_TRUNC empties any leftover .new file from an earlier run.
  int fd = Open(fresh, O_WRONLY | O_CREAT | O_TRUNC);
  WriteAll(fd, bytes, fresh);
  if (durable && ::fsync(fd) != 0) Fail("flush", fresh);
  ::close(fd);
  // rename replaces the path in one step, so a reader sees either the old bytes or the new ones.
  if (::rename(fresh.c_str(), hostPath.c_str()) != 0) Fail("rename", fresh);
  if (!durable) return;
  std::string folder = hostPath.substr(0, hostPath.rfind('/'));
  int dir = Open(folder, O_RDONLY | O_DIRECTORY);
  // Flushing the folder makes the rename itself durable, not just the new file's bytes.
  if (::fsync(dir) != 0) Fail("flush", folder);
  ::close(dir);
}

void Truncate(const std::string& hostPath, uint64_t length) {
  // A length beyond the end extends the file with zero bytes.
  if (::truncate(hostPath.c_str(), static_cast<off_t>(length)) != 0) Fail("truncate", hostPath);
}

}  // namespace bench::floor
