#include "databank/paths.h"

#include "databank/log.h"
#include "databank/query.h"
#include "databank/set.h"
#include "databank/state.h"
#include "databank/text.h"
#include "platform/environment.h"
#include "platform/failure.h"
#include "platform/file_info.h"
#include "platform/file_names.h"
#include "platform/network_lock.h"

namespace Data {

namespace {

// A location databank on a network file system is shared by machines whose
// own folders differ: a recorded temporary folder is this machine's too only
// when it is a folder here as well (its own folder of that name, or a shared
// one mounted at the same place). The one on this machine's own disk is
// trusted as recorded.
bool UsableHere(const std::string& recorded) {
  const std::string& location = ResolvedDatabankPath("C:\\FileLoc");
  const platform::FileInfo info = platform::Stat(location);
  if (!info.exists() || !platform::SharedBetweenMachines(location, info)) return true;
  return platform::Stat(recorded).isDirectory();
}

}  // namespace

std::string ChooseTemporaryFolder() {
  std::string folder = Query("C:\\FileLoc", "Temporary path");
  if (!folder.empty() && UsableHere(folder)) return folder;
  // Another machine's choice stays recorded for the machines it suits.
  const bool recordedElsewhere = !folder.empty();
  folder.clear();
  for (const char* variable : {"TALV", "TEMP", "TMP"}) {
    folder = platform::Environment(variable);
    if (!folder.empty()) break;
  }
  if (folder.empty()) folder = platform::ProgramDirectory();
  if (recordedElsewhere) return folder;
  std::string value = folder;
  Set("C:\\FileLoc", "Temporary path", value);
  return folder;
}

void DataInit() {
  State& s = state();
  s.DataInitRunning = true;
  s.TempDir = ChooseTemporaryFolder();
  s.RunPath = platform::ProgramDirectory();
  if (s.DatabankLogOn) {
    WriteDatabankLog("Innitialized databank access with tempdir [" + s.TempDir + "], runpath [" +
                     s.RunPath + "]");
    WriteDatabankLog("   ");
  }
  s.DataInitRunning = false;
}

std::string ResolveDatabankPath(std::string_view name) {
  return ResolvedDatabankPath(name);
}

void EnsureDataAccess() {
  const State& s = state();
  if (s.TempDir.empty() && !s.DataInitRunning) DataInit();
}

const std::string& ResolvedDatabankPath(std::string_view name) {
  State& s = state();
  if (!s.CachingOff && name == s.LastResolvedName) return s.LastResolvedPath;
  EnsureDataAccess();
  std::string path;
  if (!s.RunPath.empty() && name.find(':') == std::string_view::npos) {
    path = s.RunPath + "\\" + std::string(name);
  } else {
    path = std::string(name);
  }
  if (!path.empty() && path.front() == '\\') path = s.TempDir + path;
  s.LastResolvedName = std::string(name);
  s.LastResolvedPath = std::move(path);
  return s.LastResolvedPath;
}

std::string KeyOfLine(std::string_view line) {
  size_t eq = line.find('=');
  if (eq == std::string_view::npos) platform::Refuse("KeyOfLine", "", "the line holds no \"=\"");
  return text::Trim(line.substr(0, eq));
}

std::string ValueOfLine(std::string_view line) {
  size_t eq = line.find('=');
  if (eq == std::string_view::npos) return text::Trim(line);
  return text::Trim(line.substr(eq + 1));
}

bool DatabankExists(const std::string& path) {
  platform::FileInfo info = platform::Stat(path);
  platform::RefuseNotRegular(info, "open", path);
  return info.exists();
}

}  // namespace Data
