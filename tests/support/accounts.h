// Accounts made for one test, as two people sharing a machine have them:
// useradd makes each with a group of its own and a home folder that the
// test names, and userdel removes both again when the test ends. Making
// accounts needs root (CI runs as root); without it a test skips.
#pragma once

#include <string>
#include <vector>

namespace test {

class TemporaryAccount {
 public:
  // Makes the account name with home as its home folder, which the test
  // makes itself. name ends in the test's process number: accounts of the
  // same stem whose process has ended were left by a test that was killed,
  // and are removed first. ok() tells whether useradd succeeded.
  TemporaryAccount(std::string name, std::string home);
  // Removes the account and its group.
  ~TemporaryAccount();
  TemporaryAccount(const TemporaryAccount&) = delete;
  TemporaryAccount& operator=(const TemporaryAccount&) = delete;

  bool ok() const { return ok_; }
  const std::string& name() const { return name_; }
  const std::string& home() const { return home_; }
  unsigned uid() const { return uid_; }
  unsigned gid() const { return gid_; }
  // What useradd or userdel said when it failed.
  const std::string& error() const { return error_; }

 private:
  std::string name_;
  std::string home_;
  unsigned uid_ = 0;
  unsigned gid_ = 0;
  bool ok_ = false;
  std::string error_;
};

// Why accounts cannot be made here, or empty when they can.
std::string WhyNoAccounts();

// Runs a program as user and group (no supplementary groups) in folder,
// with exactly the environment env ("NAME=value" texts); returns its exit
// status, and its standard output and error in out and err.
int RunProgramAs(unsigned user, unsigned group, const std::string& folder,
                 const std::vector<std::string>& argv, const std::vector<std::string>& env,
                 std::string* out, std::string* err);

}  // namespace test
