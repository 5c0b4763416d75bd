#include "library/capi_guard.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

#include "pickstep/capi.h"
#include "pickstep/failure.h"

namespace capi {
namespace {

thread_local std::string last_error;
// Set instead of last_error when keeping a message needed memory there was
// none of: the call must still return its code, and no exception may leave.
thread_local const char* last_error_kept_short = nullptr;

// A message the library makes itself from a caller's text is cut as a
// failure's parts are, so a huge argument never makes a huge message.
std::string BoundedMessage(const char* message) {
  constexpr size_t kMaxMessageBytes = 4 * pickstep::kMaxFailurePartBytes;
  size_t length = std::strlen(message);
  if (length <= kMaxMessageBytes) return message;
  return std::string(message, kMaxMessageBytes) + "... (" + std::to_string(length) + " bytes)";
}

}  // namespace

void Remember(const char* message) noexcept {
  try {
    last_error = BoundedMessage(message);
    last_error_kept_short = nullptr;
  } catch (...) {
    last_error_kept_short = "out of memory (the failure's own message could not be kept)";
  }
}

void Remember(const std::string& message) noexcept {
  Remember(message.c_str());
}

const char* LastError() noexcept {
  return last_error_kept_short ? last_error_kept_short : last_error.c_str();
}

int CodeOfCurrentException() noexcept {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    Remember("out of memory");
    return PICKSTEP_NO_MEMORY;
  } catch (const pickstep::ArgumentRefused& refused) {
    Remember(refused.what());
    return PICKSTEP_BAD_ARGUMENT;
  } catch (const pickstep::NotFound& missing) {
    Remember(missing.what());
    return PICKSTEP_NOT_FOUND;
  } catch (const std::exception& failure) {
    Remember(failure.what());
    return PICKSTEP_FAILED;
  } catch (...) {
    Remember("an unknown failure");
    return PICKSTEP_FAILED;
  }
}

bool AllGiven(const char* function, std::initializer_list<Argument> required) noexcept {
  for (const Argument& argument : required) {
    if (argument.pointer) continue;
    try {
      Remember(std::string(function) + ": the argument " + argument.name + " is NULL");
    } catch (...) {
      Remember("an argument is NULL");
    }
    return false;
  }
  return true;
}

char* Give(const std::string& text) {
  if (text.find('\0') != std::string::npos)
    throw std::runtime_error("the text to give back holds a NUL byte, which a C text cannot carry");
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (!copy) throw std::bad_alloc();
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

}  // namespace capi
