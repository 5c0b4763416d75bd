// The host's errors: each host's own numbers become the same codes, and a
// failure reads alike on both hosts, whether the host gave the error or a
// layer above (or a test) made it up.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/env.h"
#include "platform/failure.h"
#include "tests/support/scratch.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/windows/error_values.h"
#else
#include <cerrno>

#include "platform/posix/host_errors.h"
#endif

namespace {

using platform::HostError;

// Builds each error from a bare code, with no host number behind it, and checks that it reads as
// the fixed text in the table on either host, tests true, and reports number() as 0; a
// default-constructed HostError tests false, meaning no error.
TEST(HostErrorsTest, AMadeUpErrorReadsAsItsCodeOnEveryHost) {
  struct Case {
    HostError::Code code;
    const char* text;
  };
  // A made-up kOther reads as "Unknown error", while a host number that lands on kOther keeps the
  // host's own text, as the host-specific tests below show.
  const Case cases[] = {
      {HostError::kNotFound, "No such file or directory"},
      {HostError::kNotFolder, "Not a directory"},
      {HostError::kIsFolder, "Is a directory"},
      {HostError::kExists, "File exists"},
      {HostError::kDenied, "Permission denied"},
      {HostError::kNotPermitted, "Operation not permitted"},
      {HostError::kNoRoom, "No space left on device"},
      {HostError::kBusy, "Device or resource busy"},
      {HostError::kWouldBlock, "Resource temporarily unavailable"},
      {HostError::kInvalid, "Invalid argument"},
      {HostError::kNotSupported, "Operation not supported"},
      {HostError::kLinkAtName, "Too many levels of symbolic links"},
      {HostError::kNoReader, "No such device or address"},
      {HostError::kTooManyLinks, "Too many links"},
      {HostError::kCrossDevice, "Invalid cross-device link"},
      {HostError::kIo, "Input/output error"},
      {HostError::kBadHandle, "Bad file descriptor"},
      {HostError::kNoLocks, "No locks available"},
      {HostError::kOther, "Unknown error"},
  };
  for (const Case& c : cases) {
    // The code converts to a HostError directly, the same way a layer above or a test makes one
    // up.
    const HostError error = c.code;
    EXPECT_EQ(platform::ReasonOf(error), c.text) << error;
    EXPECT_TRUE(error) << error;
    // Zero marks an error with no host number; RealHostErrorTest checks that an error the host
    // gave keeps a nonzero one.
    EXPECT_EQ(error.number(), 0) << error;
  }
  EXPECT_FALSE(HostError());
}

// The kind and the reason of the failure that error throws.
std::string Thrown(HostError error) {
  // NotFound is caught before Failure, so the "not found" prefix appears only when the first
  // handler matches, and any other Failure falls to the second.
  try {
    platform::FailHost("write", "C:\\a.txt", error);
  } catch (const platform::NotFound& failure) {
    return "not found: " + failure.reason();
  } catch (const platform::Failure& failure) {
    return "failure: " + failure.reason();
  }
}

// Only kNotFound becomes NotFound; even kNotFolder, which also concerns a path that isn't there,
// fails as a plain Failure, and each reason matches what ReasonOf gives for the code.
TEST(HostErrorsTest, OnlyAMissingFileFailsAsNotFound) {
  EXPECT_EQ(Thrown(HostError::kNotFound), "not found: No such file or directory");
  EXPECT_EQ(Thrown(HostError::kNotFolder), "failure: Not a directory");
  EXPECT_EQ(Thrown(HostError::kNoRoom), "failure: No space left on device");
}

class RealHostErrorTest : public ScratchTest {};

// A real stat of a file absent from the scratch folder returns a nonzero host number yet still
// equals kNotFound and reads with the common text, just like the made-up error.
TEST_F(RealHostErrorTest, AMissingFileIsNotFoundWithTheHostsNumber) {
  platform::HostStat stat;
  const std::string missing = Host("missing.txt").string();
  const HostError error = platform::Env::Default().StatPath(missing, true, stat);
  EXPECT_EQ(error, HostError::kNotFound) << error;
  EXPECT_NE(error.number(), 0);
  EXPECT_EQ(platform::ReasonOf(error), "No such file or directory");
}

#ifdef _WIN32

// Several Win32 values can share one code (file and path not found both give kNotFound; disk full
// and quota exceeded both give kNoRoom), while number() keeps the Win32 value and the text is the
// common one, not Windows' own message.
TEST(HostErrorsTest, Win32CodesBecomeCodesAndKeepTheirNumber) {
  struct Case {
    DWORD windows;
    HostError::Code code;
    const char* text;
  };
  const Case cases[] = {
      {ERROR_FILE_NOT_FOUND, HostError::kNotFound, "No such file or directory"},
      {ERROR_PATH_NOT_FOUND, HostError::kNotFound, "No such file or directory"},
      {ERROR_ACCESS_DENIED, HostError::kDenied, "Permission denied"},
      {ERROR_SHARING_VIOLATION, HostError::kBusy, "Device or resource busy"},
      {ERROR_LOCK_VIOLATION, HostError::kWouldBlock, "Resource temporarily unavailable"},
      {ERROR_ALREADY_EXISTS, HostError::kExists, "File exists"},
      {ERROR_DISK_FULL, HostError::kNoRoom, "No space left on device"},
      {1295 /* ERROR_DISK_QUOTA_EXCEEDED */, HostError::kNoRoom, "No space left on device"},
      {ERROR_NOT_SUPPORTED, HostError::kNotSupported, "Operation not supported"},
      {ERROR_NOT_SAME_DEVICE, HostError::kCrossDevice, "Invalid cross-device link"},
  };
  for (const Case& c : cases) {
    const HostError error = platform::windows::ErrorOf(c.windows);
    EXPECT_EQ(error, c.code) << c.windows << ": " << error;
    EXPECT_EQ(error.number(), static_cast<int>(c.windows));
    EXPECT_EQ(platform::ReasonOf(error), c.text) << c.windows;
  }
  // ERROR_SUCCESS yields an error that tests false.
  EXPECT_FALSE(platform::windows::ErrorOf(ERROR_SUCCESS));
}

// A Win32 value with no matching code falls to kOther but reads as a nonempty host message with no
// CR or LF, so it stays on one line inside a failure message.
TEST(HostErrorsTest, AWin32CodeWithoutACodeReadsAsWindowsSaysIt) {
  const HostError error = platform::windows::ErrorOf(ERROR_WRITE_PROTECT);
  EXPECT_EQ(error, HostError::kOther);
  const std::string text = platform::ReasonOf(error);
  EXPECT_FALSE(text.empty());
  EXPECT_NE(text, "Unknown error");
  EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
}

#else

// Each errno keeps its own text rather than its code's common one: EDQUOT maps to kNoRoom yet
// reads "Disk quota exceeded", and ETXTBSY maps to kBusy yet reads "Text file busy".
TEST(HostErrorsTest, ErrnoValuesBecomeCodesAndKeepTheirText) {
  struct Case {
    int posix;
    HostError::Code code;
    const char* text;
  };
  const Case cases[] = {
      {ENOENT, HostError::kNotFound, "No such file or directory"},
      {ENOSPC, HostError::kNoRoom, "No space left on device"},
      {EDQUOT, HostError::kNoRoom, "Disk quota exceeded"},
      {ETXTBSY, HostError::kBusy, "Text file busy"},
      {EAGAIN, HostError::kWouldBlock, "Resource temporarily unavailable"},
      {ENOSYS, HostError::kNotSupported, "Function not implemented"},
      {EOPNOTSUPP, HostError::kNotSupported, "Operation not supported"},
      {ELOOP, HostError::kLinkAtName, "Too many levels of symbolic links"},
      {ENXIO, HostError::kNoReader, "No such device or address"},
      {EROFS, HostError::kOther, "Read-only file system"},
      {ENOTEMPTY, HostError::kOther, "Directory not empty"},
  };
  for (const Case& c : cases) {
    const HostError error = platform::ErrorOfErrno(c.posix);
    EXPECT_EQ(error, c.code) << c.posix << ": " << error;
    EXPECT_EQ(error.number(), c.posix);
    EXPECT_EQ(platform::ReasonOf(error), c.text) << c.posix;
  }
  // An errno of zero gives an error that tests false.
  EXPECT_FALSE(platform::ErrorOfErrno(0));
}

#endif

}  // namespace
