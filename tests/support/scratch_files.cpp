// The half of the scratch world that is the same on every host: its files,
// its logs, and the store's modules pointed at it. Where it lies and how
// talvdb is run in it are the host's (support/scratch.cpp on POSIX,
// windows/scratch.cpp on Windows).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/modules.h"
#include "databank/state.h"
#include "interface/state.h"
#include "pickstep/logs.h"
#include "platform/paths.h"
#include "status/state.h"
#include "tests/support/fake_clock.h"
#include "tests/support/scratch.h"

namespace fs = std::filesystem;

// The working directory lies inside root_, so it is restored before the folder is removed. The
// error_code keeps a failed removal from throwing out of TearDown.
void ScratchTest::TearDown() {
  fs::current_path(previousDir_);
  test::UseRealClock();
  ResetAllModules();
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

void ScratchTest::WriteHostFile(const std::string& relative, const std::string& bytes) const {
  fs::path path = root_ / relative;
  fs::create_directories(path.parent_path());
  // The unnamed stream closes at the end of this statement, so the bytes are on disk when the call
  // returns.
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string ScratchTest::ReadHostFile(const std::string& relative) const {
  std::ifstream in(root_ / relative, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool ScratchTest::HostFileExists(const std::string& relative) const {
  return fs::exists(root_ / relative);
}

void ScratchTest::StartModules() const {
  ResetAllModules();
  Data::state().TempDir = TempDir();
  Data::state().RunPath = ProgramDir();
  File::state().InterfaceTempDir = TempDir();
  // The status path is built in Windows form, like the folders above it, with a backslash before
  // STATUS.
  STATUS::state().StatusPath = TempDir() + "\\STATUS";
  LogsOn();
}

std::string NumberedDatabank(int lines, int seriesAt) {
  std::string text;
  char line[64];
  for (int i = 0; i < lines; ++i) {
    const int member = i - seriesAt + 1;
    if (member >= 1 && member <= 6)
      std::snprintf(line, sizeof line, "Item%d=member%d-abcdefghi\r\n", member, member);
    else
      std::snprintf(line, sizeof line, "Key%03d=Val%03d-abcdefghi\r\n", i, i);
    text += line;
  }
  return text;
}

std::map<std::string, std::string> ScratchTest::FilesBesideLogs() const {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root_)) {
    if (!entry.is_regular_file()) continue;
    std::string relative = std::filesystem::relative(entry.path(), root_).string();
    // Matched on the path's end, so both the current log and the .log.x beside it are left out.
    if (!relative.ends_with(".log") && !relative.ends_with(".log.x"))
      files[relative] = ReadHostFile(relative);
  }
  return files;
}

std::vector<std::string> ScratchTest::LogMessages(const std::string& log) const {
  std::vector<std::string> messages;
  std::string all = ReadHostFile("prog/" + log);
  size_t pos = 0;
  // Lines are split on CRLF, and a last line without one is still taken. Text after the first "| "
  // is the message: "stamp| opened" gives "opened". Stepping two past the last end puts pos beyond
  // the size, which ends the loop.
  while (pos < all.size()) {
    size_t end = all.find("\r\n", pos);
    if (end == std::string::npos) end = all.size();
    std::string line = all.substr(pos, end - pos);
    size_t bar = line.find("| ");
    messages.push_back(bar == std::string::npos ? line : line.substr(bar + 2));
    pos = end + 2;
  }
  return messages;
}

std::string ScratchTest::ProgramDir() const {
  // Host paths are given to the modules in the Windows form they expect, through
  // platform::WindowsFormOf.
  return platform::WindowsFormOf((root_ / "prog").string());
}

std::string ScratchTest::TempDir() const {
  return platform::WindowsFormOf((root_ / "tmp").string());
}

void ScratchTest::LogsOn() const {
  pickstep::SetLogging(true);
}
