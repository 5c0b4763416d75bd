// pickstep::Failure, the one exception of the library: every call that
// cannot do its work throws it, and a write that throws has not happened
// (or has been undone). It names the operation that was running, what the
// host was asked to do, the path in the family's own (Windows) form and the
// host's reason; what() joins them into one line, each part cut to a bound
// (kMaxFailurePartBytes) so a huge name never makes a huge message.
//
// Two kinds a program can act on derive from it: ArgumentRefused, a call
// refused before it touched anything because an argument cannot be used as
// given, and NotFound, a file or folder the call needs does not exist.
//
//   try {
//     pickstep::Set("Sample.cfg", "Colour", "Blue");
//   } catch (const pickstep::Failure& failure) {
//     // "Set: write [C:\Data\Sample.cfg]: No space left on device"
//     std::cerr << failure.what() << '\n';
//   }
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

#include "pickstep/export.h"

namespace pickstep {

// The most bytes of each part (action, path, reason) that what() quotes.
inline constexpr size_t kMaxFailurePartBytes = 512;

class PICKSTEP_API Failure : public std::runtime_error {
 public:
  Failure(std::string operation, std::string action, std::string path, std::string reason);
  Failure(const Failure&) = default;
  Failure& operator=(const Failure&) = default;
  ~Failure() override;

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

// An argument the call cannot use as given: a key or name the store could not
// read back as written (one holding "=", CR or LF), a NULL text in C. Nothing
// was written.
class PICKSTEP_API ArgumentRefused : public Failure {
 public:
  using Failure::Failure;
  ArgumentRefused(const ArgumentRefused&) = default;
  ArgumentRefused& operator=(const ArgumentRefused&) = default;
  ~ArgumentRefused() override;
};

// A file or folder the call needs does not exist (the host said so): a
// databank that LineCount counts, an interface file ReadEntry reads, the
// folder a databank is to be written in.
class PICKSTEP_API NotFound : public Failure {
 public:
  using Failure::Failure;
  NotFound(const NotFound&) = default;
  NotFound& operator=(const NotFound&) = default;
  ~NotFound() override;
};

// Names the operation that the failures of the calls made within it are
// reported under, for a program's own steps. Scopes nest; the outermost one
// names the failure, since that is what the caller asked for.
//
//   pickstep::OperationScope scope("Import");
//   pickstep::Set("Sample.cfg", "Colour", "Blue");  // fails as "Import: ..."
class PICKSTEP_API OperationScope {
 public:
  explicit OperationScope(const char* name);
  ~OperationScope();
  OperationScope(const OperationScope&) = delete;
  OperationScope& operator=(const OperationScope&) = delete;

 private:
  const char* previous_;
};

}  // namespace pickstep
