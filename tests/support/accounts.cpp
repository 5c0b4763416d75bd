#include "tests/support/accounts.h"

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace test {
namespace {

// The account tools live in /usr/sbin, which an ordinary PATH may lack.
std::string Tool(const char* name) {
  const std::string full = std::string("/usr/sbin/") + name;
  return ::access(full.c_str(), X_OK) == 0 ? full : name;
}

// Reads all of fd into text and closes it.
void Drain(int fd, std::string* text) {
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
    if (text) text->append(buffer, static_cast<size_t>(n));
  ::close(fd);
}

// Runs an account tool; the tools refuse while another holds the password
// file's lock (a test beside this one), so a refusal is tried again.
bool RunTool(const std::vector<std::string>& argv, std::string& error) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    std::string out, err;
    int status = RunProgramAs(::geteuid(), ::getegid(), "/", argv,
                              {"PATH=/usr/sbin:/usr/bin:/sbin:/bin"}, &out, &err);
    if (status == 0) return true;
    error = argv[0] + " exited with " + std::to_string(status) + ": " + out + err;
    if (err.find("lock") == std::string::npos) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

bool Exists(const std::string& name) {
  return ::getpwnam(name.c_str()) != nullptr;
}

void Remove(const std::string& name, std::string& error) {
  if (Exists(name)) RunTool({Tool("userdel"), "--force", name}, error);
  // userdel leaves the group when another account shares it; none does.
  if (::getgrnam(name.c_str())) RunTool({Tool("groupdel"), name}, error);
}

// Removes the accounts of the stem whose tests were killed before their end:
// a name is the stem and the test's process number.
void RemoveLeftBehind(const std::string& stem) {
  std::vector<std::string> left;
  ::setpwent();
  while (const struct passwd* entry = ::getpwent()) {
    const std::string name = entry->pw_name;
    if (name.size() <= stem.size() || !name.starts_with(stem) ||
        name.find_first_not_of("0123456789", stem.size()) != std::string::npos)
      continue;
    const long pid = std::stol(name.substr(stem.size()));
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) left.push_back(name);
  }
  ::endpwent();
  std::string error;
  for (const std::string& name : left) Remove(name, error);
}

}  // namespace

TemporaryAccount::TemporaryAccount(std::string name, std::string home)
    : name_(std::move(name)), home_(std::move(home)) {
  RemoveLeftBehind(name_.substr(0, name_.find_last_not_of("0123456789") + 1));
  Remove(name_, error_);
  if (!RunTool({Tool("useradd"), "--no-create-home", "--user-group", "--home-dir", home_, "--shell",
                "/bin/false", "--comment", "Pickstep test", name_},
               error_))
    return;
  const struct passwd* entry = ::getpwnam(name_.c_str());
  if (!entry) {
    error_ = "useradd made no entry for " + name_;
    return;
  }
  uid_ = entry->pw_uid;
  gid_ = entry->pw_gid;
  ok_ = true;
}

TemporaryAccount::~TemporaryAccount() {
  std::string error;
  Remove(name_, error);
}

std::string WhyNoAccounts() {
  if (::geteuid() != 0) return "making accounts (useradd) needs root; CI runs the tests as root";
  if (::access(Tool("useradd").c_str(), X_OK) != 0 && Tool("useradd") == "useradd")
    return "useradd is not installed (Debian's passwd package)";
  return "";
}

int RunProgramAs(unsigned user, unsigned group, const std::string& folder,
                 const std::vector<std::string>& argv, const std::vector<std::string>& env,
                 std::string* out, std::string* err) {
  if (out) out->clear();
  if (err) err->clear();
  int outPipe[2], errPipe[2];
  if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0) return -1;
  std::vector<std::string> argvCopy = argv, envCopy = env;
  std::vector<char*> args, vars;
  for (std::string& a : argvCopy) args.push_back(a.data());
  args.push_back(nullptr);
  for (std::string& v : envCopy) vars.push_back(v.data());
  vars.push_back(nullptr);
  pid_t child = ::fork();
  if (child == 0) {
    ::dup2(outPipe[1], STDOUT_FILENO);
    ::dup2(errPipe[1], STDERR_FILENO);
    for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) ::close(fd);
    if (::geteuid() == 0 && user != 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(user) != 0))
      _exit(126);
    if (::chdir(folder.c_str()) != 0) _exit(126);
    if (argv[0].find('/') == std::string::npos)
      ::execvpe(args[0], args.data(), vars.data());
    else
      ::execve(args[0], args.data(), vars.data());
    _exit(127);
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  // Both streams are read at once, so neither fills while the other is read.
  std::thread errors([&] { Drain(errPipe[0], err); });
  Drain(outPipe[0], out);
  errors.join();
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace test
