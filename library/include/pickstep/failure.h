// pickstep::Failure, the one exception of the library: every call that
// cannot do its work throws it, and a write that throws has not happened
// (or has been undone). It names the operation that was running, what the
// host was asked to do, the path in the family's own (Windows) form and the
// host's reason; what() joins them into one line.
//
//   try {
//     pickstep::Set("Sample.cfg", "Colour", "Blue");
//   } catch (const pickstep::Failure& failure) {
//     // "Set: write [C:\Data\Sample.cfg]: No space left on device"
//     std::cerr << failure.what() << '\n';
//   }
#pragma once

#include <stdexcept>
#include <string>

#include "pickstep/export.h"

namespace pickstep {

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
