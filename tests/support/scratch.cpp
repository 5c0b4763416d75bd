#include "tests/support/scratch.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/answers.h"
#include "app/modules.h"
#include "databank/state.h"
#include "interface/state.h"
#include "pickstep/logs.h"
#include "platform/clock.h"
#include "platform/host.h"
#include "platform/paths.h"
#include "platform/state.h"
#include "status/state.h"
#include "tests/support/fake_clock.h"

namespace fs = std::filesystem;

void ScratchTest::SetUp() {
  char pattern[] = "/tmp/pickstep-test-XXXXXX";
  root_ = mkdtemp(pattern);
  fs::create_directories(root_ / "prog");
  fs::create_directories(root_ / "tmp");
  fs::create_directories(root_ / "work");
  setenv("TALV_ROOT", (root_ / "drives").c_str(), 1);
  setenv("TALV_PROGRAM_DIR", (root_ / "prog").c_str(), 1);
  setenv("TEMP", (root_ / "tmp").c_str(), 1);
  setenv("TMP", (root_ / "tmp").c_str(), 1);
  setenv("HOME", (root_ / "home").c_str(), 1);
  unsetenv("TALV");
  previousDir_ = fs::current_path();
  fs::current_path(root_ / "work");
  test::UseRealClock();
  ResetAllModules();
}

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
    if (!relative.ends_with(".log") && !relative.ends_with(".log.x"))
      files[relative] = ReadHostFile(relative);
  }
  return files;
}

std::vector<std::string> ScratchTest::LogMessages(const std::string& log) const {
  std::vector<std::string> messages;
  std::string all = ReadHostFile("prog/" + log);
  size_t pos = 0;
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
  return platform::WindowsFormOf((root_ / "prog").string());
}

std::string ScratchTest::TempDir() const {
  return platform::WindowsFormOf((root_ / "tmp").string());
}

void ScratchTest::LogsOn() const {
  pickstep::SetLogging(true);
}

int RunTalvdb(const std::vector<std::string>& args, std::string* out, const std::string& input,
              std::string* err) {
  std::string command = TALVDB_PATH;
  for (const std::string& a : args) {
    std::string quoted = "'";
    for (char c : a) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    command += " " + quoted + "'";
  }
  std::string inputFile;
  if (!input.empty()) {
    char pattern[] = "/tmp/pickstep-input-XXXXXX";
    int fd = mkstemp(pattern);
    if (write(fd, input.data(), input.size()) < 0) return -1;
    close(fd);
    inputFile = pattern;
    command += " < " + inputFile;
  }
  std::string errorFile;
  if (err) {
    char pattern[] = "/tmp/pickstep-errors-XXXXXX";
    close(mkstemp(pattern));
    errorFile = pattern;
    command += " 2> " + errorFile;
  }
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  int status = pclose(pipe);
  if (!inputFile.empty()) unlink(inputFile.c_str());
  if (err) {
    std::ifstream errors(errorFile, std::ios::binary);
    std::stringstream text;
    text << errors.rdbuf();
    *err = text.str();
    unlink(errorFile.c_str());
  }
  if (out) *out = output;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ScratchTest::OpenToEveryone() const {
  fs::permissions(root_, fs::perms::all);
  for (const auto& entry : fs::recursive_directory_iterator(root_)) {
    if (entry.is_symlink()) continue;
    fs::permissions(entry.path(), entry.is_directory()
                                      ? fs::perms::all
                                      : fs::perms::owner_read | fs::perms::owner_write |
                                            fs::perms::group_read | fs::perms::group_write |
                                            fs::perms::others_read | fs::perms::others_write);
  }
}
