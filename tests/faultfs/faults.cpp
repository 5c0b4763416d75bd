/*
 * Turns the fault options of the command line into a Faults value, then answers for each call and
 * each read what fault that value asks for. ParseOption fills Faults one option at a time and
 * sends --fail specs through ParseFailedCall, which checks the call name against kCalls and the
 * errno against kErrors or a plain number. FailureOf and ReadAllowance only read the Faults, so
 * all options must be parsed before the file system serves calls.
 */
#include "tests/faultfs/faults.h"

#include <algorithm>
#include <cerrno>
#include <charconv>

namespace faultfs {
namespace {

struct NamedError {
  std::string_view name;
  int error;
};

constexpr NamedError kErrors[] = {
    {"EIO", EIO},       {"ENOSPC", ENOSPC}, {"EDQUOT", EDQUOT}, {"EPERM", EPERM},
    {"EACCES", EACCES}, {"EROFS", EROFS},   {"ENOENT", ENOENT}, {"EBUSY", EBUSY},
    {"EXDEV", EXDEV},   {"EINVAL", EINVAL}, {"ENOSYS", ENOSYS}, {"ENOLCK", ENOLCK},
};

constexpr std::string_view kCalls[] = {
    "open",  "write", "fsync",    "fsyncdir", "unlink", "link",  "rename", "flock",
    "mkdir", "rmdir", "truncate", "utimens",  "chmod",  "chown", "statfs",
};

// Accepts only a whole string of decimal digits with a value of zero or more, so "12x", "-3" and
// "" all fail; "4096" gives 4096 and true.
bool ParseNumber(std::string_view text, int64_t& number) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  return error == std::errc() && end == text.data() + text.size() && number >= 0;
}

// Tries the symbolic names first and then a positive number, so "EIO" and its plain number both
// work; 0 means no match, which callers reject because no errno value is zero.
int ErrorNamed(std::string_view name) {
  for (const NamedError& e : kErrors)
    if (e.name == name) return e.error;
  int64_t number = 0;
  return ParseNumber(name, number) && number > 0 ? static_cast<int>(number) : 0;
}

// "CALL:ERRNO[:TEXT]"
bool ParseFailedCall(std::string_view spec, Faults& faults, std::string& message) {
  FailedCall failed;
  const size_t colon = spec.find(':');
  failed.call = spec.substr(0, colon);
  if (std::find(std::begin(kCalls), std::end(kCalls), failed.call) == std::end(kCalls)) {
    message = "no such call: " + failed.call;
    return false;
  }
  // Without a colon the errno part is empty and ErrorNamed rejects it, so "--fail=open" fails with
  // an empty errno value in the message.
  std::string_view rest = colon == std::string_view::npos ? "" : spec.substr(colon + 1);
  const size_t second = rest.find(':');
  failed.error = ErrorNamed(rest.substr(0, second));
  if (failed.error == 0) {
    message = "no such errno value: " + std::string(rest.substr(0, second));
    return false;
  }
  // Everything after the second colon, further colons included, is the path text:
  // "rename:EXDEV:a:b" matches paths that hold "a:b".
  if (second != std::string_view::npos) failed.pathPart = rest.substr(second + 1);
  faults.calls.push_back(failed);
  return true;
}

}  // namespace

bool ParseOption(std::string_view option, Faults& faults, std::string& message) {
  const size_t equals = option.find('=');
  const std::string_view name = option.substr(0, equals);
  const std::string_view value = equals == std::string_view::npos ? "" : option.substr(equals + 1);
  int64_t number = 0;
  // Zero is refused here, so a short read always gives at least one byte; --eio-from below does
  // take 0, which makes every read fail.
  if (name == "--short-reads" && ParseNumber(value, number) && number > 0) {
    faults.shortReads = static_cast<size_t>(number);
    return true;
  }
  if (name == "--eio-from" && ParseNumber(value, number)) {
    faults.errorFrom = number;
    return true;
  }
  if (name == "--reads-of") {
    faults.readsOf = value;
    return true;
  }
  // Compared with the whole option, so "--hide-removed-open-files=1" falls through as unknown.
  if (option == "--hide-removed-open-files") {
    faults.hideRemovedOpenFiles = true;
    return true;
  }
  if (name == "--fail") return ParseFailedCall(value, faults, message);
  message = "unknown option: " + std::string(option);
  return false;
}

int FailureOf(const Faults& faults, std::string_view call, std::string_view path,
              std::string_view other) {
  // The first --fail entry for this call whose text matches wins, and either path of a two-path
  // call may match: --fail=rename:EXDEV:db on a rename from a/x to db/y gives EXDEV.
  for (const FailedCall& failed : faults.calls) {
    if (failed.call != call) continue;
    if (failed.pathPart.empty() || path.find(failed.pathPart) != std::string_view::npos ||
        other.find(failed.pathPart) != std::string_view::npos)
      return failed.error;
  }
  return 0;
}

int64_t ReadAllowance(const Faults& faults, std::string_view path, size_t size, int64_t offset) {
  auto allowed = static_cast<int64_t>(size);
  // Paths outside --reads-of get the full size asked for and no fault.
  if (!faults.readsOf.empty() && path.find(faults.readsOf) == std::string_view::npos)
    return allowed;
  if (faults.shortReads > 0) allowed = std::min(allowed, static_cast<int64_t>(faults.shortReads));
  if (faults.errorFrom >= 0) {
    // With errorFrom 100 and short reads off, a read of 64 bytes at offset 80 gives 20 bytes, and
    // the following read at offset 100 gets -EIO.
    if (offset >= faults.errorFrom) return -EIO;
    // The bytes up to the bad one arrive; the next read meets the error.
    allowed = std::min(allowed, faults.errorFrom - offset);
  }
  return allowed;
}

}  // namespace faultfs
