/*
 * Diverts standard error into an anonymous memory file while the object lives: descriptor 2 points
 * there, a copy keeps the terminal, and the destructor flushes both stream libraries, restores it
 * and copies the held bytes back.
 */
#include "platform/standard_error.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>

namespace platform {

bool StandardStreamsOnTerminal() {
  return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
}

HeldStandardError::HeldStandardError() {
  if (!isatty(STDERR_FILENO)) return;
  held_ = memfd_create("pickstep-held-errors", MFD_CLOEXEC);
  if (held_ < 0) return;
  saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
  // Any failure closes and resets both descriptors, so the destructor does nothing.
  if (saved_ < 0 || dup2(held_, STDERR_FILENO) < 0) {
    if (saved_ >= 0) close(saved_);
    close(held_);
    saved_ = held_ = -1;
  }
}

HeldStandardError::~HeldStandardError() {
  if (held_ < 0) return;
  std::cerr.flush();
  std::fflush(stderr);
  dup2(saved_, STDERR_FILENO);
  close(saved_);
  char buffer[4096];
  ssize_t n;
  // Reads by offset, because the file position, shared with descriptor 2 after dup2, already sits
  // at the end of the held bytes.
  for (off_t at = 0; (n = pread(held_, buffer, sizeof buffer, at)) != 0; at += n > 0 ? n : 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    for (ssize_t done = 0; done < n;) {
      ssize_t written = write(STDERR_FILENO, buffer + done, static_cast<size_t>(n - done));
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) break;
      done += written;
    }
  }
  close(held_);
}

}  // namespace platform
