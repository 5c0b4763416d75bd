// The program launcher the registry starts applications with: Windows
// command-line splitting, no shell, the window state, and no zombies.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/failure.h"
#include "platform/launcher.h"
#include "platform/paths.h"
#include "tests/support/host_tools.h"
#include "tests/support/scratch.h"

namespace {

using Words = std::vector<std::string>;

class StatusLauncherTest : public ScratchTest {
 protected:
  std::string AwaitHostFile(const std::string& relative) const {
    for (int i = 0; i < 1000 && !HostFileExists(relative); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The writer may still be writing: wait until the text is complete.
    std::string text;
    for (int i = 0; i < 100; ++i) {
      text = ReadHostFile(relative);
      if (!text.empty() && text.back() == '\n') break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return text;
  }
  static std::string Talvdb() { return platform::WindowsFormOf(TALVDB_PATH); }
};

TEST_F(StatusLauncherTest, CommandLinesSplitByTheWindowsRules) {
  struct Case {
    const char* line;
    Words words;
  } cases[] = {
      {"prog a b", {"prog", "a", "b"}},
      {"  prog   a\tb  ", {"prog", "a", "b"}},
      {"C:\\Tools\\x.EXE", {"C:\\Tools\\x.EXE"}},
      {"\"C:\\Program Files\\x.EXE\" /q", {"C:\\Program Files\\x.EXE", "/q"}},
      {"p\\\"q r", {"p\\\"q", "r"}},  // the program name knows no backslash rules
      {"p \"a b\" c", {"p", "a b", "c"}},
      {"p a\\\\b", {"p", "a\\\\b"}},        // backslashes not before a quote stay
      {"p a\\\"b", {"p", "a\"b"}},          // 2n+1 backslashes: n and a quote
      {"p a\\\\\"b c\"", {"p", "a\\b c"}},  // 2n backslashes: n, and the quote opens
      {"p \"\"", {"p", ""}},                // an empty argument
      {"p \"a\"\"b\" c", {"p", "a\"b c"}},  // "" inside quotes: a quote, quoting ends
      {"p a\"b c\"d", {"p", "ab cd"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::SplitCommandLine(c.line), c.words) << c.line;
}

TEST_F(StatusLauncherTest, NoShellSeesTheCommandText) {
  std::string command = Talvdb();
  command.insert(command.begin(), '"');
  command += "\" set C:\\Out Key \"$(touch gotcha); `x` > y & z\"";
  long pid = platform::StartProgram(command, 6);
  EXPECT_GT(pid, 0);
  EXPECT_EQ(AwaitHostFile("drives/c/Out"), "Key=$(touch gotcha); `x` > y & z\r\n");
  EXPECT_FALSE(HostFileExists("work/gotcha"));
}

// The started program learns its window state, and owns nothing of the
// starter's: its output cannot land in the starter's (talvdb --batch answers),
// a reader of the starter's output does not wait for it, and a Ctrl-C on the
// starter's terminal does not reach it.
TEST_F(StatusLauncherTest, TheStartedProgramFindsItsWindowStateAndNothingOfTheStarters) {
  SKIP_ON_WINDOWS(
      "needs Linux, not run on Windows: the started program's open files read in /proc; "
      "WindowsHostTest starts programs there");
  struct Case {
    const char* what;
    const char* look;  // a command of sh's, which is process $$, printing what it finds
    const char* found;
  } cases[] = {
      {"window state", "echo $TALV_WINDOW_STATE", "6"},
      {"standard input", "readlink /proc/$$/fd/0", "/dev/null"},
      {"standard output", "readlink /proc/$$/fd/1", "/dev/null"},
      {"standard error", "readlink /proc/$$/fd/2", "/dev/null"},
      {"session", "test $(cut -d' ' -f6 /proc/$$/stat) = $$ && echo own || echo shared", "own"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string file = "found" + std::to_string(++n) + ".txt";
    // The look runs before any redirection, so it sees sh's own streams.
    platform::StartProgram(
        "Z:\\bin\\sh -c \"found=$(" + std::string(c.look) + "); echo $found > " + file + "\"", 6);
    EXPECT_EQ(AwaitHostFile("work/" + file), std::string(c.found) + "\n");
  }
}

TEST_F(StatusLauncherTest, AnUnquotedPathWithSpacesAndEXEFindsTheProgram) {
  std::filesystem::create_directories(Host("my tools"));
#ifdef _WIN32
  // Windows finds a program by its file's own name: a copy, with its library.
  std::filesystem::copy_file(TALVDB_PATH, Host("my tools/talvdb.exe"));
  std::filesystem::copy_file(PICKSTEP_LIBRARY_PATH, Host("my tools/pickstep.dll"));
#else
  std::filesystem::create_symlink(TALVDB_PATH, Host("my tools/talvdb"));
#endif
  std::string folder = platform::WindowsFormOf(Host("my tools").string());
  platform::StartProgram(folder + "\\TALVDB.EXE set C:\\Out Key spaced", 6);
  EXPECT_EQ(AwaitHostFile("drives/c/Out"), "Key=spaced\r\n");
}

TEST_F(StatusLauncherTest, NoZombieIsLeftBehind) {
#ifdef _WIN32
  GTEST_SKIP() << "needs POSIX, not run on Windows: child processes are reaped by waitpid; "
                  "WindowsHostTest starts programs there";
#else
  platform::StartProgram("Z:\\bin\\sh -c \"exit 0\"", 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  errno = 0;
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);  // no child of ours at all, ended or not
#endif
}

TEST_F(StatusLauncherTest, WhatCannotBeStartedFails) {
  WriteHostFile("work/plain.txt", "not a program");
  for (const char* line : {"", "   ", "C:\\Nowhere\\x.EXE", "plain.txt", "\"C:\\Nowhere"}) {
    EXPECT_THROW(platform::StartProgram(line, 6), platform::Failure) << line;
  }
}

}  // namespace
