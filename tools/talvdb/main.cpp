// talvdb runs the system's operations from the command line: one operation per
// call, or many in one process with --batch, so that caches and module state
// carry from one line to the next.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "databank/state.h"
#include "interface/state.h"
#include "platform/codepage.h"
#include "platform/host.h"
#include "platform/warnings.h"
#include "status/state.h"
#include "tools/talvdb/command.h"

namespace {

using talvdb::Args;
using talvdb::Command;
using talvdb::Result;
using talvdb::UsageError;

constexpr const char* kUsage =
    "usage: talvdb [--log] [--program-dir DIR] COMMAND ARG...\n"
    "       talvdb [--log] [--program-dir DIR] --batch\n"
    "       talvdb --help | talvdb COMMAND --help\n";

void PrintCommandHelp(const Command& c) {
  std::cout << "talvdb " << c.name << (c.usage.empty() ? "" : " " + c.usage) << "\n  " << c.help
            << "\n";
}

void PrintHelp() {
  std::cout << kUsage
            << "\nRuns one operation of the TALV databank store, logs, STATUS registry or\n"
               "interface files and prints its result: a text as it is, a number in decimal,\n"
               "a flag as True or False, a pair as key, tab, value.\n\n"
               "Options:\n"
               "  --log              switch the three logs on (nothing is rotated or deleted)\n"
               "  --program-dir DIR  the program's directory: logs and bare databank names land "
               "there\n"
               "  --batch            read JSON arrays of texts from standard input, one per line,\n"
               "                     and answer each with one JSON object\n\n"
               "Commands:\n";
  for (const Command& c : talvdb::AllCommands()) PrintCommandHelp(c);
}

// Runs a command; the arguments arrive in the system's code page.
Result Run(const Command& c, Args& args) {
  if (args.size() < c.minArgs || args.size() > c.maxArgs)
    throw UsageError{"usage: talvdb " + c.name + " " + c.usage};
  return c.run(args);
}

void PrintResult(const Result& r) {
  switch (r.kind) {
    case Result::Kind::kNone:
      break;
    case Result::Kind::kText:
      std::cout << platform::AnsiToUtf8(r.text) << '\n';
      break;
    case Result::Kind::kNumber:
      std::cout << r.number << '\n';
      break;
    case Result::Kind::kFlag:
      std::cout << (r.flag ? "True" : "False") << '\n';
      break;
    case Result::Kind::kPair:
      std::cout << platform::AnsiToUtf8(r.pair.first) << '\t' << platform::AnsiToUtf8(r.pair.second)
                << '\n';
      break;
  }
}

nlohmann::json JsonOf(const Result& r) {
  switch (r.kind) {
    case Result::Kind::kNone:
      return nullptr;
    case Result::Kind::kText:
      return platform::AnsiToUtf8(r.text);
    case Result::Kind::kNumber:
      return r.number;
    case Result::Kind::kFlag:
      return r.flag;
    case Result::Kind::kPair:
      return nlohmann::json::array(
          {platform::AnsiToUtf8(r.pair.first), platform::AnsiToUtf8(r.pair.second)});
  }
  return nullptr;
}

// What went wrong without failing the command, such as a log line that could
// not be written; null when nothing did.
nlohmann::json TakenWarnings() {
  std::vector<std::string> warnings = platform::TakeWarnings();
  if (warnings.empty()) return nullptr;
  std::string joined;
  for (const std::string& w : warnings) joined += (joined.empty() ? "" : "\n") + w;
  return platform::AnsiToUtf8(joined);
}

void PrintWarnings() {
  for (const std::string& w : platform::TakeWarnings())
    std::cerr << "talvdb: warning: " << platform::AnsiToUtf8(w) << '\n';
}

nlohmann::json BatchAnswer(const std::string& line) {
  nlohmann::json request;
  try {
    request = nlohmann::json::parse(line);
  } catch (const nlohmann::json::exception& e) {
    return {{"error", std::string("not a JSON line: ") + e.what()}};
  }
  if (!request.is_array() || request.empty())
    return {{"error", "each line must be a JSON array of texts, the command first"}};
  std::vector<std::string> words;
  for (const auto& item : request) {
    if (!item.is_string()) return {{"error", "each item of the array must be a text"}};
    words.push_back(platform::Utf8ToAnsi(item.get<std::string>()));
  }
  const Command* c = talvdb::FindCommand(words[0]);
  if (!c) return {{"error", "unknown command: " + platform::AnsiToUtf8(words[0])}};
  Args args(words.begin() + 1, words.end());
  const Args before = args;
  try {
    Result r = Run(*c, args);
    nlohmann::json answer = {{"ok", JsonOf(r)}};
    if (args != before) {
      nlohmann::json changed = nlohmann::json::array();
      for (const std::string& a : args) changed.push_back(platform::AnsiToUtf8(a));
      answer["args"] = changed;
    }
    return answer;
  } catch (const UsageError& e) {
    return {{"error", e.message}};
  } catch (const std::exception& e) {
    return {{"error", platform::AnsiToUtf8(e.what())}};
  }
}

nlohmann::json BatchLine(const std::string& line) {
  nlohmann::json answer = BatchAnswer(line);
  nlohmann::json warning = TakenWarnings();
  if (!warning.is_null()) answer["warning"] = warning;
  return answer;
}

int RunBatch() {
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    std::cout << BatchLine(line).dump() << std::endl;
  }
  return 0;
}

void SwitchLogsOn() {
  Data::state().DatabankLogOn = true;
  File::state().InterfaceLogOn = true;
  STATUS::state().StatusLogOn = true;
}

}  // namespace

int main(int argc, char** argv) {
  platform::SetProcessArguments(argc, argv);
  std::vector<std::string> words(argv + 1, argv + argc);
  size_t i = 0;
  bool log = false, batch = false;
  for (; i < words.size(); ++i) {
    if (words[i] == "--log") {
      log = true;
    } else if (words[i] == "--program-dir" && i + 1 < words.size()) {
      platform::SetProgramDirHost(words[++i]);
    } else if (words[i] == "--batch") {
      batch = true;
    } else if (words[i] == "--help" || words[i] == "-h") {
      PrintHelp();
      return 0;
    } else {
      break;
    }
  }
  if (log) SwitchLogsOn();
  if (batch) {
    if (i != words.size()) {
      std::cerr << kUsage;
      return 2;
    }
    return RunBatch();
  }
  if (i == words.size()) {
    std::cerr << kUsage;
    return 2;
  }
  const Command* c = talvdb::FindCommand(words[i]);
  if (!c) {
    std::cerr << "talvdb: unknown command: " << words[i] << "\n" << kUsage;
    return 2;
  }
  if (words.size() == i + 2 && words[i + 1] == "--help") {
    PrintCommandHelp(*c);
    return 0;
  }
  Args args;
  for (size_t k = i + 1; k < words.size(); ++k) args.push_back(platform::Utf8ToAnsi(words[k]));
  try {
    PrintResult(Run(*c, args));
    PrintWarnings();
    return 0;
  } catch (const UsageError& e) {
    std::cerr << "talvdb: " << e.message << '\n';
    return 2;
  } catch (const std::exception& e) {
    PrintWarnings();
    std::cerr << "talvdb: " << platform::AnsiToUtf8(e.what()) << '\n';
    return 1;
  }
}
