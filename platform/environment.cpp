/*
 * Turns host-side values (environment variables, the host settings' folders, the program name and
 * the command line) into Windows-form, Windows-1252 texts. ProgramDirectory keeps its conversion
 * in the shared state and redoes it only when the host folder or drive root it came from changes.
 */
#include "platform/environment.h"

#include <cstdlib>
#include <string>

#include "platform/codepage.h"
#include "platform/host.h"
#include "platform/paths.h"
#include "platform/state.h"

namespace platform {

std::string Environment(std::string_view name) {
  std::string key(name);
  const char* value = std::getenv(key.c_str());
  if (!value) return "";
  std::string text = value;
  // Values not starting with '/' are only recoded from UTF-8, not turned into Windows form.
  if ((key == "TALV" || key == "TEMP" || key == "TMP") && !text.empty() && text.front() == '/')
    return WindowsFormOf(text);
  return Utf8ToAnsi(text);
}

std::string ProgramDirectory() {
  const HostSettings& host = Host();
  State& s = state();
  if (s.programDirWindows.empty() || s.programDirFrom != host.programDirHost ||
      s.programDirRoot != host.driveRoot) {
    s.programDirWindows = WindowsFormOf(host.programDirHost);
    s.programDirFrom = host.programDirHost;
    s.programDirRoot = host.driveRoot;
  }
  return s.programDirWindows;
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
