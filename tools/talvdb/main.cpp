// talvdb runs the system's operations from the command line: one operation per
// call, or many in one process with --batch, so that caches and module state
// carry from one line to the next.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "pickstep/logs.h"
#include "pickstep/program.h"
#include "pickstep/text.h"
#include "tools/talvdb/arguments.h"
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

// An argument in the system's code page. A character that the code page has
// no place for is refused: made a "?", as the host's conversion would, two
// different keys or values would become one.
std::string InCodePage(const std::string& utf8) {
  if (auto c = pickstep::FirstCharacterOutsideAnsi(utf8)) {
    char codePoint[16];
    std::snprintf(codePoint, sizeof codePoint, "U+%04X", static_cast<unsigned>(c->codePoint));
    throw UsageError{"the text \"" + utf8 + "\" holds " + c->utf8 + " (" + codePoint +
                     "), which the databank's code page (Windows-1252) cannot hold"};
  }
  return pickstep::Utf8ToAnsi(utf8);
}

// Runs a command; the arguments arrive in the system's code page.
Result Run(const Command& c, Args& args) {
  if (args.size() < c.minArgs || args.size() > c.maxArgs)
    throw UsageError{"usage: talvdb " + c.name + " " + c.usage};
  return c.run(args);
}

// Prints an answer in UTF-8 a piece at a time, so that a long one is not
// held a second time in its converted form; each byte of the code page
// converts on its own.
void PrintAnsi(std::string_view ansi) {
  constexpr size_t kPieceBytes = size_t{64} * 1024;
  for (size_t at = 0; at < ansi.size(); at += kPieceBytes)
    std::cout << pickstep::AnsiToUtf8(ansi.substr(at, kPieceBytes));
}

void PrintResult(const Result& r) {
  switch (r.kind) {
    case Result::Kind::kNone:
      break;
    case Result::Kind::kText:
      PrintAnsi(r.text);
      std::cout << '\n';
      break;
    case Result::Kind::kNumber:
      std::cout << r.number << '\n';
      break;
    case Result::Kind::kFlag:
      std::cout << (r.flag ? "True" : "False") << '\n';
      break;
    case Result::Kind::kPair:
      PrintAnsi(r.pair.first);
      std::cout << '\t';
      PrintAnsi(r.pair.second);
      std::cout << '\n';
      break;
    case Result::Kind::kTexts:
      for (const std::string& text : r.texts) {
        PrintAnsi(text);
        std::cout << '\n';
      }
      break;
    case Result::Kind::kPages:
      for (const talvdb::WizardPage& page : r.pages) {
        std::string text = page.phase + '\n' + page.text + '\n';
        for (const auto& option : page.options)
          text += std::string(option.selected ? "  (*) " : "  ( ) ") + option.letter + "  " +
                  option.caption + '\n';
        std::cout << pickstep::AnsiToUtf8(text) << '\n';
        if (page.chose) std::cout << "Chose " << page.chose << "\n\n";
      }
      break;
  }
}

nlohmann::json JsonOf(const Result& r) {
  switch (r.kind) {
    case Result::Kind::kNone:
      return nullptr;
    case Result::Kind::kText:
      return pickstep::AnsiToUtf8(r.text);
    case Result::Kind::kNumber:
      return r.number;
    case Result::Kind::kFlag:
      return r.flag;
    case Result::Kind::kPair:
      return nlohmann::json::array(
          {pickstep::AnsiToUtf8(r.pair.first), pickstep::AnsiToUtf8(r.pair.second)});
    case Result::Kind::kTexts: {
      nlohmann::json texts = nlohmann::json::array();
      for (const std::string& text : r.texts) texts.push_back(pickstep::AnsiToUtf8(text));
      return texts;
    }
    case Result::Kind::kPages: {
      nlohmann::json pages = nlohmann::json::array();
      for (const talvdb::WizardPage& page : r.pages) {
        nlohmann::json options = nlohmann::json::array();
        for (const auto& option : page.options) {
          options.push_back({{"letter", std::string(1, option.letter)},
                             {"caption", pickstep::AnsiToUtf8(option.caption)},
                             {"selected", option.selected}});
        }
        nlohmann::json json = {{"phase", pickstep::AnsiToUtf8(page.phase)},
                               {"text", pickstep::AnsiToUtf8(page.text)},
                               {"options", options}};
        if (page.chose) json["chose"] = std::string(1, page.chose);
        pages.push_back(json);
      }
      return pages;
    }
  }
  return nullptr;
}

// An error answer. Its message may quote the line's own bytes, which need
// not be UTF-8: those are shown escaped, so the answer is valid JSON.
nlohmann::json ErrorAnswer(std::string_view message) {
  return {{"error", pickstep::EscapeMalformedUtf8(message)}};
}

constexpr const char* kBatchLineForm = "each line must be a JSON array of texts, the command first";

// What went wrong without failing the command, such as a log line that could
// not be written; null when nothing did.
nlohmann::json TakenWarnings() {
  std::vector<std::string> warnings = pickstep::TakeWarnings();
  if (warnings.empty()) return nullptr;
  std::string joined;
  for (const std::string& w : warnings) joined += (joined.empty() ? "" : "\n") + w;
  return pickstep::EscapeMalformedUtf8(pickstep::AnsiToUtf8(joined));
}

void PrintWarnings() {
  for (const std::string& w : pickstep::TakeWarnings())
    std::cerr << "talvdb: warning: " << pickstep::AnsiToUtf8(w) << '\n';
}

nlohmann::json BatchAnswer(const std::string& line) {
  if (line.empty()) return ErrorAnswer(std::string("an empty line: ") + kBatchLineForm);
  nlohmann::json request;
  try {
    request = nlohmann::json::parse(line);
  } catch (const nlohmann::json::exception& e) {
    return ErrorAnswer(std::string("not a JSON line: ") + e.what());
  }
  if (!request.is_array() || request.empty()) return ErrorAnswer(kBatchLineForm);
  std::vector<std::string> utf8;
  for (const auto& item : request) {
    if (!item.is_string()) return ErrorAnswer("each item of the array must be a text");
    utf8.push_back(item.get<std::string>());
  }
  const Command* c = talvdb::FindCommand(utf8[0]);
  if (!c) return ErrorAnswer("unknown command: " + utf8[0]);
  Args args;
  try {
    for (size_t i = 1; i < utf8.size(); ++i) args.push_back(InCodePage(utf8[i]));
  } catch (const UsageError& e) {
    return ErrorAnswer(e.message);
  }
  const Args before = args;
  try {
    Result r = Run(*c, args);
    nlohmann::json answer = {{"ok", JsonOf(r)}};
    if (r.exitStatus != 0) answer["status"] = r.exitStatus;
    if (args != before) {
      nlohmann::json changed = nlohmann::json::array();
      for (const std::string& a : args) changed.push_back(pickstep::AnsiToUtf8(a));
      answer["args"] = changed;
    }
    return answer;
  } catch (const UsageError& e) {
    return ErrorAnswer(e.message);
  } catch (const std::exception& e) {
    return ErrorAnswer(pickstep::AnsiToUtf8(e.what()));
  }
}

nlohmann::json BatchLine(const std::string& line) {
  nlohmann::json answer = BatchAnswer(line);
  nlohmann::json warning = TakenWarnings();
  if (!warning.is_null()) answer["warning"] = warning;
  return answer;
}

// Every line gets one answer, and no line ends the run: a failure that
// escaped the command becomes an error answer like any other.
int RunBatch() {
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    nlohmann::json answer;
    try {
      answer = BatchLine(line);
    } catch (const std::exception& e) {
      answer = ErrorAnswer(std::string("the line could not be answered: ") + e.what());
    } catch (...) {
      answer = ErrorAnswer("the line could not be answered");
    }
    // Replacing (never throwing on) bytes that are not UTF-8 is the last
    // guard: every text above is UTF-8 already.
    std::cout << answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << std::endl;
  }
  return 0;
}

// The options before the command.
struct Options {
  bool log = false;
  bool batch = false;
  bool help = false;
  size_t command = 0;  // where the command's word is
};

Options ParseOptions(const std::vector<std::string>& words) {
  Options o;
  for (size_t& i = o.command; i < words.size(); ++i) {
    if (words[i] == "--log") {
      o.log = true;
    } else if (words[i] == "--program-dir" && i + 1 < words.size()) {
      pickstep::SetProgramDirectory(words[++i]);
    } else if (words[i] == "--batch") {
      o.batch = true;
    } else if (words[i] == "--help" || words[i] == "-h") {
      o.help = true;
      break;
    } else {
      break;
    }
  }
  return o;
}

// Runs one command with its arguments and prints its result; the exit status.
int RunOne(const Command& c, std::vector<std::string>::const_iterator from,
           std::vector<std::string>::const_iterator to) {
  Args args;
  try {
    for (auto word = from; word != to; ++word) args.push_back(InCodePage(*word));
    const Result result = Run(c, args);
    PrintResult(result);
    PrintWarnings();
    return result.exitStatus;
  } catch (const UsageError& e) {
    std::cerr << "talvdb: " << e.message << '\n';
    return 2;
  } catch (const std::exception& e) {
    PrintWarnings();
    std::cerr << "talvdb: " << pickstep::AnsiToUtf8(e.what()) << '\n';
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  pickstep::StartProgram(argc, argv);
  if (argc > 0) talvdb::RememberOwnName(argv[0]);
  const std::vector<std::string> words = talvdb::ProgramArguments(argc, argv);
  const Options o = ParseOptions(words);
  if (o.help) {
    PrintHelp();
    return 0;
  }
  if (o.log) pickstep::SetLogging(true);
  const size_t i = o.command;
  if (o.batch != (i == words.size())) {
    std::cerr << kUsage;
    return 2;
  }
  if (o.batch) return RunBatch();
  const Command* c = talvdb::FindCommand(words[i]);
  if (!c) {
    std::cerr << "talvdb: unknown command: " << words[i] << "\n" << kUsage;
    return 2;
  }
  if (words.size() == i + 2 && words[i + 1] == "--help") {
    PrintCommandHelp(*c);
    return 0;
  }
  return RunOne(*c, words.begin() + static_cast<long>(i) + 1, words.end());
}
