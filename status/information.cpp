/*
 * Reads entries of the STATUS databank, each after EnsureLocated so that the first read runs
 * StatusInit, and logs each value read. The run-time, run-date and run-path readers share
 * ReadRegistration, which forms the key from the application name and a fixed suffix. GetPulse is
 * the only reader that also writes: it stores 1000 in place of a missing or zero pulse.
 */
#include "status/information.h"

#include <charconv>

#include "databank/text.h"
#include "platform/failure.h"
#include "status/module.h"

namespace STATUS {
namespace {

// The shared pattern of the three readers of registration data.
std::string ReadRegistration(std::string_view app, const char* keySuffix, const char* what) {
  std::string value = QueryStatus(std::string(app) + keySuffix);
  Log("Application [" + std::string(app) + "]'s " + what + " determined to be [" + value + "]");
  return value;
}

}  // namespace

std::string PulseText(double pulse) {
  char digits[64];
  auto result = std::to_chars(digits, digits + sizeof digits, pulse);
  std::string text(digits, result.ptr);
  // A negative value keeps its minus sign and any other value gets a leading space, so 1000 gives
  // " 1000" and -5 gives "-5".
  return pulse < 0 ? text : " " + text;
}

std::string GetAppInfo(std::string_view app, std::string_view info) {
  platform::OperationScope operation("GetAppInfo");
  EnsureLocated();
  // The key is the two names joined by one space, so app "Mail" with info "port" reads the key
  // "Mail port".
  std::string value = QueryStatus(std::string(app) + " " + std::string(info));
  Log("Retrieved additional information (" + std::string(info) + ") for [" + std::string(app) +
      "]: [" + value + "]");
  return value;
}

std::string GetLocalID() {
  platform::OperationScope operation("GetLocalID");
  EnsureLocated();
  std::string value = QueryStatus("Local ID");
  Log("Retrieved local ID as [" + value + "]");
  return value;
}

int32_t GetPulse() {
  platform::OperationScope operation("GetPulse");
  EnsureLocated();
  double pulse = 0;
  // A text with no leading number counts as zero, so it too is replaced by 1000 below, and the
  // 1000 is written back to the databank.
  if (!text::LeadingNumber(QueryStatus("Pulse"), pulse)) pulse = 0;
  if (pulse == 0) {
    SetStatus("Pulse", "1000");
    pulse = 1000;
  }
  Log("Retrieved TALV Pulse as [" + PulseText(pulse) + "]");
  return text::RoundToInt32(pulse, "the pulse");
}

std::string GetRunTime(std::string_view app) {
  platform::OperationScope operation("GetRunTime");
  EnsureLocated();
  return ReadRegistration(app, " last login time", "run time");
}

std::string GetRunDate(std::string_view app) {
  platform::OperationScope operation("GetRunDate");
  EnsureLocated();
  return ReadRegistration(app, " last login date", "run date");
}

std::string GetRunPath(std::string_view app) {
  platform::OperationScope operation("GetRunPath");
  EnsureLocated();
  return ReadRegistration(app, " path", "run path");
}

}  // namespace STATUS
