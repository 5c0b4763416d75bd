#include "platform/launcher.h"

#include <cstring>

#include "platform/codepage.h"
#include "platform/env.h"
#include "platform/failure.h"
#include "platform/paths.h"

extern char** environ;

namespace platform {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view SkipBlanks(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  return s.substr(i);
}

// Splits the arguments after the program name, by the backslash and quote
// rules, one character or run of characters at a time.
class ArgumentSplitter {
 public:
  explicit ArgumentSplitter(std::string_view s) : s_(SkipBlanks(s)) {}

  std::vector<std::string> Split() {
    if (s_.empty()) return args_;
    while (i_ < s_.size()) {
      const char c = s_[i_];
      if (IsBlank(c) && quotes_ == 0) {
        if (!EndArgument()) return args_;
      } else if (c == '"') {
        Quote();
      } else {
        current_ += c;
        backslashes_ = c == '\\' ? backslashes_ + 1 : 0;
        ++i_;
      }
    }
    args_.push_back(current_);
    return args_;
  }

 private:
  // Ends the present argument at a blank outside quotes; false when only
  // blanks follow.
  bool EndArgument() {
    args_.push_back(current_);
    current_.clear();
    backslashes_ = 0;
    while (i_ < s_.size() && IsBlank(s_[i_])) ++i_;
    return i_ < s_.size();
  }

  // A quote: 2n backslashes before it give n and it opens or closes
  // quoting, 2n+1 give n and a literal quote. Further quotes in a row are
  // counted: every third one is a literal quote.
  void Quote() {
    if (backslashes_ % 2 == 0) {
      current_.resize(current_.size() - backslashes_ / 2);
      ++quotes_;
    } else {
      current_.resize(current_.size() - backslashes_ / 2 - 1);
      current_ += '"';
    }
    ++i_;
    backslashes_ = 0;
    for (; i_ < s_.size() && s_[i_] == '"'; ++i_) {
      if (++quotes_ == 3) {
        current_ += '"';
        quotes_ = 0;
      }
    }
    if (quotes_ == 2) quotes_ = 0;
  }

  std::string_view s_;
  size_t i_ = 0;
  std::string current_;
  int quotes_ = 0;          // odd while inside quotes
  size_t backslashes_ = 0;  // backslashes just before the present character
  std::vector<std::string> args_;
};

std::vector<std::string> SplitArguments(std::string_view s) {
  return ArgumentSplitter(s).Split();
}

bool IsRegularFile(const std::string& host) {
  HostStat stat;
  return !CurrentEnv().StatPath(host, true, stat) && stat.kind == FileKind::kRegular;
}

bool EndsWithExe(std::string_view name) {
  if (name.size() < 4) return false;
  std::string_view tail = name.substr(name.size() - 4);
  const char* exe = ".exe";
  for (size_t i = 0; i < 4; ++i) {
    char c = tail[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != exe[i]) return false;
  }
  return true;
}

// The host file of a program name, or empty when there is none.
std::string FindProgramFile(std::string_view program) {
  if (program.empty()) return "";
  std::string host = LocateHostPath(program);
  if (IsRegularFile(host)) return host;
  if (EndsWithExe(program)) {
    host = LocateHostPath(program.substr(0, program.size() - 4));
    if (IsRegularFile(host)) return host;
  }
  return "";
}

struct Program {
  std::string name;  // as the command text gives it
  std::string host;  // empty when no such file exists
  std::string_view rest;
};

Program FindProgram(std::string_view line) {
  Program p;
  if (!line.empty() && line.front() == '"') {
    size_t close = line.find('"', 1);
    p.name = std::string(
        line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    p.rest = close == std::string_view::npos ? std::string_view() : line.substr(close + 1);
    p.host = FindProgramFile(p.name);
    return p;
  }
  // Unquoted, the name may run past a space: the shortest prefix ending at a
  // blank (or the whole text) that names a program wins.
  for (size_t end = 1; end <= line.size(); ++end) {
    if (end < line.size() && !IsBlank(line[end])) continue;
    std::string candidate(line.substr(0, end));
    if (p.name.empty()) {
      p.name = candidate;
      p.rest = line.substr(end);
    }
    std::string host = FindProgramFile(candidate);
    if (!host.empty()) {
      p.name = candidate;
      p.rest = line.substr(end);
      p.host = host;
      break;
    }
  }
  return p;
}

std::vector<std::string> ChildEnvironment(int32_t windowState) {
  std::vector<std::string> env;
  std::string prefix = std::string(kWindowStateVariable) + "=";
  for (char** e = environ; e && *e; ++e)
    if (std::strncmp(*e, prefix.c_str(), prefix.size()) != 0) env.emplace_back(*e);
  env.push_back(prefix + std::to_string(windowState));
  return env;
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view commandLine) {
  std::string_view line = SkipBlanks(commandLine);
  std::vector<std::string> words;
  if (line.empty()) return words;
  std::string_view rest;
  if (line.front() == '"') {
    size_t close = line.find('"', 1);
    words.emplace_back(
        line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    if (close != std::string_view::npos) rest = line.substr(close + 1);
  } else {
    size_t end = 0;
    while (end < line.size() && !IsBlank(line[end])) ++end;
    words.emplace_back(line.substr(0, end));
    rest = line.substr(end);
  }
  for (std::string& a : SplitArguments(rest)) words.push_back(std::move(a));
  return words;
}

long StartProgram(std::string_view commandLine, int32_t windowState, const ProgramCheck& check) {
  std::string_view line = SkipBlanks(commandLine);
  if (line.empty()) Fail("start program", commandLine, "the command names no program");
  Program program = FindProgram(line);
  if (program.host.empty()) Fail("start program", program.name, "no such program");
  if (check) check(program.host);
  std::vector<std::string> argv{program.host};
  for (const std::string& a : SplitArguments(program.rest)) argv.push_back(AnsiToUtf8(a));
  long pid = 0;
  if (HostError error = CurrentEnv().Spawn(program.host, argv, ChildEnvironment(windowState), pid))
    FailHost("start program", program.name, error);
  return pid;
}

}  // namespace platform
