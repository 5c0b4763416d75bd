#include "platform/failure.h"

#include "platform/kept_files.h"

namespace {

// The operation that failures are reported under, set by the outermost scope.
thread_local const char* current_operation = nullptr;

// A part of the message, cut to its bound with a note of its whole length.
std::string Bounded(const std::string& part) {
  if (part.size() <= pickstep::kMaxFailurePartBytes) return part;
  return part.substr(0, pickstep::kMaxFailurePartBytes) + "... (" + std::to_string(part.size()) +
         " bytes)";
}

std::string Compose(const std::string& operation, const std::string& action,
                    const std::string& path, const std::string& reason) {
  std::string text = operation.empty() ? Bounded(action) : operation + ": " + Bounded(action);
  if (!path.empty()) text += " [" + Bounded(path) + "]";
  if (!reason.empty()) text += ": " + Bounded(reason);
  // what() is read as a C string: a NUL inside a name would cut it short.
  for (size_t at; (at = text.find('\0')) != std::string::npos;) text.replace(at, 1, "\\0");
  return text;
}

}  // namespace

namespace pickstep {

Failure::Failure(std::string operation, std::string action, std::string path, std::string reason)
    : std::runtime_error(Compose(operation, action, path, reason)),
      operation_(std::move(operation)),
      action_(std::move(action)),
      path_(std::move(path)),
      reason_(std::move(reason)) {}

Failure::~Failure() = default;
ArgumentRefused::~ArgumentRefused() = default;
NotFound::~NotFound() = default;

OperationScope::OperationScope(const char* name) : previous_(current_operation) {
  if (!current_operation) current_operation = name;
}

OperationScope::~OperationScope() {
  current_operation = previous_;
}

}  // namespace pickstep

namespace platform {

namespace {

// Throws a failure of kind Kind under the operation in progress.
template <class Kind>
[[noreturn]] void Throw(std::string_view action, std::string_view path, std::string_view reason) {
  const char* op = CurrentOperation();
  throw Kind(op ? op : "", std::string(action), std::string(path), std::string(reason));
}

}  // namespace

void FailHost(std::string_view action, std::string_view path, HostError error) {
  // The user may free room by deleting a kept file, which must not hold it.
  if (error == HostError::kNoRoom) CloseKeptFiles();
  if (error == HostError::kNotFound) Throw<NotFound>(action, path, ReasonOf(error));
  Fail(action, path, ReasonOf(error));
}

void FailNotFound(std::string_view action, std::string_view path) {
  Throw<NotFound>(action, path, "File not found");
}

void Refuse(std::string_view action, std::string_view path, std::string_view reason) {
  Throw<ArgumentRefused>(action, path, reason);
}

void Fail(std::string_view action, std::string_view path, std::string_view reason) {
  Throw<Failure>(action, path, reason);
}

const char* CurrentOperation() {
  return current_operation;
}

}  // namespace platform
