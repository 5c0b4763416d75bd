#include "platform/environment.h"

#include <cstdlib>
#include <string>

#include "platform/codepage.h"
#include "platform/host.h"
#include "platform/paths.h"

namespace platform {

std::string Environment(std::string_view name) {
  std::string key(name);
  const char* value = std::getenv(key.c_str());
  if (!value) return "";
  std::string text = value;
  if ((key == "TALV" || key == "TEMP" || key == "TMP") && !text.empty() && text.front() == '/')
    return WindowsFormOf(text);
  return Utf8ToAnsi(text);
}

std::string ProgramDirectory() {
  return WindowsFormOf(Host().programDirHost);
}

std::string LaunchDirectory() {
  return WindowsFormOf(Host().launchDirHost);
}

std::string ProgramFileName() {
  return Utf8ToAnsi(Host().programFileName);
}

std::string CommandLine() {
  return Utf8ToAnsi(Host().commandLine);
}

}  // namespace platform
