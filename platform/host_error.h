// What the host says when a call fails, in this system's own words: a code
// that the layers above compare and act on, the same on every host, and the
// host's own number (errno on POSIX, the Win32 error code on Windows), kept
// so that the failure's message gives the host's text. Each host turns its
// numbers into codes in one place (platform/posix/host_errors.cpp,
// platform/windows/error_values.cpp). An error made up above the host (a
// short read, a test's injected fault) has a code and no number; its text is
// the usual one of its code.
#pragma once

#include <cstdint>
#include <iosfwd>

namespace platform {

class [[nodiscard]] HostError {
 public:
  // What a failure means to this system; a host's reason that none of the
  // named ones matches is kOther, told apart only by its text.
  enum Code : uint8_t {
    kNone,          // no failure
    kNotFound,      // no file or folder of that name
    kNotFolder,     // a name on the way is not a folder
    kIsFolder,      // a folder where a file was meant
    kExists,        // the name is taken
    kDenied,        // the file's or folder's access forbids it
    kNotPermitted,  // forbidden whatever the access: not the owner, no privilege
    kNoRoom,        // the disk or the user's quota is full
    kBusy,          // another open or program holds the file
    kWouldBlock,    // a lock held by another open, asked for without waiting
    kInvalid,       // the call cannot be made so (a rename the file system refuses)
    kNotSupported,  // the file system or host has no such call
    kLinkAtName,    // a link where none may be followed
    kNoReader,      // a FIFO with nobody reading, or a device that is not there
    kTooManyLinks,  // the file has as many names as it may have
    kCrossDevice,   // the names lie on two file systems
    kIo,            // the disk or the file system failed
    kBadHandle,     // no such open file
    kNoLocks,       // the file system keeps no locks
    kOther,
  };

  constexpr HostError() = default;
  // A failure with its code; number is the host's own, 0 when made up.
  // Not explicit, so that a call can return a bare code.
  constexpr HostError(Code code, int number = 0) : code_(code), number_(number) {}

  constexpr Code code() const { return code_; }
  // The host's number (errno, a Win32 code); 0 when the error was made up.
  constexpr int number() const { return number_; }
  // True when the call failed.
  constexpr explicit operator bool() const { return code_ != kNone; }
  friend constexpr bool operator==(HostError error, Code code) { return error.code_ == code; }

 private:
  Code code_ = kNone;
  int number_ = 0;
};

// "kNotFound (2)": the code's name and the host's number, for tests' messages.
std::ostream& operator<<(std::ostream& out, HostError error);

}  // namespace platform
