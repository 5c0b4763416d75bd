/*
 * POSIX half of ScratchTest and RunTalvdb. SetUp makes a fresh folder under /tmp with prog, tmp
 * and work in it. It points the program's environment variables there, moves into work, and puts
 * the clock and every module back to their start. TearDown (scratch_files.cpp) undoes the
 * directory change and removes the folder. RunTalvdb runs the built talvdb through the shell, with
 * quoted arguments, and passes standard input and standard error through temporary files.
 * OpenToEveryone widens the scratch world's permissions for children that run as another user.
 */
#include "tests/support/scratch.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/modules.h"
#include "tests/support/fake_clock.h"

namespace fs = std::filesystem;

void ScratchTest::SetUp() {
  char pattern[] = "/tmp/pickstep-test-XXXXXX";
  // mkdtemp fills in the X's inside pattern; root_ takes a copy before pattern goes out of scope.
  root_ = mkdtemp(pattern);
  fs::create_directories(root_ / "prog");
  fs::create_directories(root_ / "tmp");
  fs::create_directories(root_ / "work");
  // Only prog, tmp and work are created; drives and home are named in the environment but not made
  // here.
  setenv("TALV_ROOT", (root_ / "drives").c_str(), 1);
  setenv("TALV_PROGRAM_DIR", (root_ / "prog").c_str(), 1);
  setenv("TEMP", (root_ / "tmp").c_str(), 1);
  setenv("TMP", (root_ / "tmp").c_str(), 1);
  setenv("HOME", (root_ / "home").c_str(), 1);
  // Removed so that a TALV value in the test process's own environment cannot reach the code under
  // test.
  unsetenv("TALV");
  // Saved so that TearDown can move back before the folder is removed.
  previousDir_ = fs::current_path();
  fs::current_path(root_ / "work");
  test::UseRealClock();
  ResetAllModules();
}

int RunTalvdb(const std::vector<std::string>& args, std::string* out, const std::string& input,
              std::string* err) {
  std::string command = TALVDB_PATH;
  for (const std::string& a : args) {
    std::string quoted = "'";
    // Each single quote becomes '\'': end the quoted text, add an escaped quote, open a new one.
    // So it's is passed as 'it'\''s'.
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
    // With empty input, no redirection is added, and talvdb inherits the test's standard input.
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
  // pclose gives a wait status; an exit by signal is reported as -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ScratchTest::OpenToEveryone() const {
  fs::permissions(root_, fs::perms::all);
  for (const auto& entry : fs::recursive_directory_iterator(root_)) {
    // Skipped because permissions would follow the link and change its target.
    if (entry.is_symlink()) continue;
    // Folders get all bits so that any user can enter and create files in them; files get read and
    // write for everyone.
    fs::permissions(entry.path(), entry.is_directory()
                                      ? fs::perms::all
                                      : fs::perms::owner_read | fs::perms::owner_write |
                                            fs::perms::group_read | fs::perms::group_write |
                                            fs::perms::others_read | fs::perms::others_write);
  }
}
