// A scratch world for one test: the drive root, the program's directory, the
// temporary directory and the working directory all lie in a fresh folder
// that is removed afterwards, and every module starts from a clean state.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

class ScratchTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Host path of a file under the scratch folder.
  std::filesystem::path Host(const std::string& relative) const { return root_ / relative; }
  // Writes bytes to a file under the scratch folder, creating folders.
  void WriteHostFile(const std::string& relative, const std::string& bytes) const;
  std::string ReadHostFile(const std::string& relative) const;
  bool HostFileExists(const std::string& relative) const;
  // A databank in the program's directory, named by its bare name.
  void WriteDatabank(const std::string& name, const std::string& bytes) const {
    WriteHostFile("prog/" + name, bytes);
  }
  std::string ReadDatabank(const std::string& name) const { return ReadHostFile("prog/" + name); }
  // Every regular file of the scratch world by its path under the scratch
  // folder, with its bytes; the logs (.log, .log.x) aside.
  std::map<std::string, std::string> FilesBesideLogs() const;
  // The messages of a log in the program's directory, without their stamps.
  std::vector<std::string> LogMessages(const std::string& log = "Database_IO.log") const;
  // Windows form of the program's and the temporary directory.
  std::string ProgramDir() const;
  std::string TempDir() const;
  // Resets every module and points it at the scratch world's folders, with
  // the logs on: the modules as a program started there has them.
  void StartModules() const;
  // Switches the three logs on, as start-up does, without rotating anything.
  void LogsOn() const;
  // Lets every user into the scratch world and its files, for operations run
  // as an ordinary user (tests/support/ordinary_user.h).
  void OpenToEveryone() const;

  std::filesystem::path root_;

 private:
  std::filesystem::path previousDir_;
};

// A databank of `lines` lines of 25 bytes, Key000=Val000-abcdefghi and on,
// with the series Item1 .. Item6 on the six lines from seriesAt (from 0).
std::string NumberedDatabank(int lines, int seriesAt);

// Runs talvdb with the scratch environment and the given arguments; returns
// its exit status, its standard output in out and its standard error in err.
int RunTalvdb(const std::vector<std::string>& args, std::string* out = nullptr,
              const std::string& input = "", std::string* err = nullptr);
