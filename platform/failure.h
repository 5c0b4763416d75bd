// Failures of the system are exceptions: an operation that meets a failure
// abandons itself and the failure passes up to the window's guard or to
// talvdb, which print it as it stands. Every failure names the operation of
// the system that was running, what the host was asked to do, the path in the
// system's own (Windows) form and the host's reason.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

class Failure : public std::runtime_error {
 public:
  Failure(std::string operation, std::string action, std::string path, std::string reason);

  const std::string& operation() const { return operation_; }
  const std::string& action() const { return action_; }
  const std::string& path() const { return path_; }
  const std::string& reason() const { return reason_; }

 private:
  std::string operation_;
  std::string action_;
  std::string path_;
  std::string reason_;
};

// The host's reason for an errno value, as failures give it.
std::string ReasonOf(int error);
// Throws a Failure for the running operation with the reason taken from errno.
[[noreturn]] void FailErrno(std::string_view action, std::string_view path, int error);
// Throws a Failure for the running operation with a reason of our own.
[[noreturn]] void Fail(std::string_view action, std::string_view path, std::string_view reason);

// Names the system operation that host failures are reported under. Scopes
// nest; the outermost one names the failure, since that is what the caller
// asked for (a Set that fails while logging is still a failed Set).
class OperationScope {
 public:
  explicit OperationScope(const char* name);
  ~OperationScope();
  OperationScope(const OperationScope&) = delete;
  OperationScope& operator=(const OperationScope&) = delete;

 private:
  const char* previous_;
};

const char* CurrentOperation();

}  // namespace platform
