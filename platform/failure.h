// Failures of the system are exceptions: an operation that meets a failure
// abandons itself and the failure passes up to the window's guard or to
// talvdb, which print it as it stands. Every failure names the operation of
// the system that was running, what the host was asked to do, the path in the
// system's own (Windows) form and the host's reason.
#pragma once

#include <new>
#include <string>
#include <string_view>

#include "pickstep/failure.h"
#include "platform/host_error.h"

namespace platform {

// The one failure type, which the library offers its users as it is, and
// its two kinds a caller can act on.
using Failure = pickstep::Failure;
using ArgumentRefused = pickstep::ArgumentRefused;
using NotFound = pickstep::NotFound;

// The host's text for error, as failures give it: the same texts on every
// host for the named codes ("No such file or directory"), the host's own
// for the rest. Each host gives it (platform/posix/, platform/windows/).
std::string ReasonOf(HostError error);
// Throws a Failure for the running operation with the host's reason for
// error; kNotFound throws a NotFound.
[[noreturn]] void FailHost(std::string_view action, std::string_view path, HostError error);
// Throws a Failure for the running operation with a reason of our own.
[[noreturn]] void Fail(std::string_view action, std::string_view path, std::string_view reason);
// Throws a NotFound: the file at path does not exist.
[[noreturn]] void FailNotFound(std::string_view action, std::string_view path);
// Throws an ArgumentRefused: the caller gave what the call cannot use.
[[noreturn]] void Refuse(std::string_view action, std::string_view path, std::string_view reason);

// Names the system operation that host failures are reported under. Scopes
// nest; the outermost one names the failure, since that is what the caller
// asked for (a Set that fails while logging is still a failed Set).
using OperationScope = pickstep::OperationScope;

const char* CurrentOperation();

// Runs body and returns what it returns; memory running out in it fails as
// action on path, so that the failure names the operation and the file.
template <class Body>
decltype(auto) NamingMemory(std::string_view action, std::string_view path, Body&& body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    Fail(action, path, "not enough memory");
  }
}

}  // namespace platform
