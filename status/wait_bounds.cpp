/*
 * Reads the wait bounds from the environment, formats seconds for messages, and reports a wait
 * that gave up both to the STATUS log and to the kept warnings.
 */
#include "status/wait_bounds.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/warnings.h"
#include "status/module.h"

namespace STATUS {

double WaitBound(const char* variable, double defaultSeconds) {
  std::string text = platform::Environment(variable);
  if (text.empty()) return defaultSeconds;
  char* end = nullptr;
  double seconds = std::strtod(text.c_str(), &end);
  // strtod must consume the whole text, so "2.5" is taken, while "2.5s", "inf", "nan" and "-1"
  // fall back to the default.
  if (end == text.c_str() || *end != '\0' || !std::isfinite(seconds) || seconds < 0)
    return defaultSeconds;
  return seconds;
}

std::string SecondsText(double seconds) {
  char text[32];
  auto result = std::to_chars(text, text + sizeof text, seconds);
  return std::string(text, result.ptr);
}

void ReportGivingUp(std::string_view logLine, std::string_view message) {
  Log(logLine);
  platform::Warn("STATUS registry: " + std::string(message));
}

}  // namespace STATUS
