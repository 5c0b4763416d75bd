// The scratch world of tests/support/scratch.h on Windows: the same folders,
// set through the C runtime's environment, and talvdb run through cmd.exe.
#include "tests/support/scratch.h"

#include <process.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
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
#include "platform/windows/wide_text.h"
#include "status/state.h"
#include "tests/support/fake_clock.h"

namespace fs = std::filesystem;

namespace {

void SetVariable(const char* name, const fs::path& value) {
  _putenv_s(name, value.string().c_str());
}

// Where the scratch folders lie: on Z:, which stays the host's own while
// TALV_ROOT maps the other drive letters (platform/windows/windows_paths.cpp).
// Under Wine Z: is the Linux root: the folders go beside the test programs
// (build-windows/scratch), whose folders other accounts may not change as
// the trusted start sees it, unlike /tmp (Wine shows its sticky bit as every
// right for everyone); where the programs do not lie on Z:, to Z:\tmp or Z:\.
// On Windows, map Z: to a folder of your own first (subst Z: %TEMP%).
const fs::path& ScratchBase() {
  static const fs::path base = [] {
    wchar_t exe[MAX_PATH];
    const fs::path program(std::wstring(exe, GetModuleFileNameW(nullptr, exe, MAX_PATH)));
    if (program.root_name() == "Z:") {
      const fs::path beside = program.parent_path().parent_path() / "scratch";
      std::error_code error;
      fs::create_directories(beside, error);
      if (!error) return beside;
    }
    return fs::path(fs::is_directory("Z:\\tmp") ? "Z:\\tmp" : "Z:\\");
  }();
  return base;
}

fs::path MakeScratchFolder() {
  static std::atomic<int> made{0};
  const fs::path& base = ScratchBase();
  for (;;) {
    const fs::path folder =
        base / ("pickstep-test-" + std::to_string(_getpid()) + "-" + std::to_string(made++));
    if (fs::create_directory(folder)) return folder;
  }
}

fs::path TempFile(const char* kind) {
  static std::atomic<int> made{0};
  return ScratchBase() / ("pickstep-" + std::string(kind) + "-" + std::to_string(_getpid()) + "-" +
                          std::to_string(made++));
}

std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string WithoutCarriageReturns(const std::string& text) {
  std::string lines;
  for (size_t at = 0; at < text.size(); ++at)
    if (!(text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n')) lines += text[at];
  return lines;
}

// An argument for cmd.exe's command line, as the C runtime reads it back.
std::string Quoted(const std::string& argument) {
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, '\\');
  return quoted + "\"";
}

}  // namespace

void ScratchTest::SetUp() {
  root_ = MakeScratchFolder();
  fs::create_directories(root_ / "prog");
  fs::create_directories(root_ / "tmp");
  fs::create_directories(root_ / "work");
  SetVariable("TALV_ROOT", root_ / "drives");
  SetVariable("TALV_PROGRAM_DIR", root_ / "prog");
  SetVariable("TEMP", root_ / "tmp");
  SetVariable("TMP", root_ / "tmp");
  SetVariable("HOME", root_ / "home");
  SetVariable("LOCALAPPDATA", root_ / "home" / "AppData" / "Local");
  _putenv_s("TALV", "");
  previousDir_ = fs::current_path();
  fs::current_path(root_ / "work");
  test::UseRealClock();
  ResetAllModules();
}

// A program started by _popen inherits every handle the C runtime has open
// at that moment, and would keep another thread's input file from its own
// talvdb: the files and the starts of concurrent runs take turns.
std::mutex& StartTurn() {
  static std::mutex turn;
  return turn;
}

int RunTalvdb(const std::vector<std::string>& args, std::string* out, const std::string& input,
              std::string* err) {
  std::string command = Quoted(TALVDB_PATH);
  for (const std::string& a : args) command += " " + Quoted(a);
  const fs::path inputFile = TempFile("input"), errorFile = TempFile("errors");
  command += " < " + Quoted(inputFile.string()) + " 2> " + Quoted(errorFile.string());
  FILE* pipe = nullptr;
  {
    std::lock_guard<std::mutex> hold(StartTurn());
    std::ofstream(inputFile, std::ios::binary) << input;
    // cmd.exe takes off the first and last quote of a line that starts with one.
    // The command goes as UTF-16, as a shell passes any text to a program; a
    // narrow one would be read in the ANSI code page.
    pipe = _wpopen(platform::windows::WideOf("\"" + command + "\"").c_str(), L"rb");
  }
  std::string output;
  char buffer[4096];
  size_t n;
  while (pipe && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  const int status = pipe ? _pclose(pipe) : -1;
  std::lock_guard<std::mutex> hold(StartTurn());
  std::error_code ignored;
  fs::remove(inputFile, ignored);
  // talvdb writes text lines as Windows does, ending in CR LF; the tests
  // compare lines.
  if (err) *err = WithoutCarriageReturns(ReadWhole(errorFile));
  fs::remove(errorFile, ignored);
  if (out) *out = WithoutCarriageReturns(output);
  return status;
}

// Windows gives access by the folders' access lists, which the scratch
// world inherits from the temporary folder: there is nothing to open.
void ScratchTest::OpenToEveryone() const {}
