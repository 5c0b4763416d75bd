/*
 * Holds the command table that Registrar objects fill during static initialisation, looks commands
 * up by name, and parses number arguments. The table and the own name live in function statics, so
 * they exist before any registrar in another file runs.
 */
#include "tools/talvdb/command.h"

#include <algorithm>
#include <charconv>

#include "pickstep/text.h"

namespace talvdb {
namespace {
std::vector<Command>& Table() {
  static std::vector<Command> table;
  return table;
}
}  // namespace

namespace {
std::string& OwnNameText() {
  static std::string name = "talvdb";
  return name;
}
}  // namespace

void RememberOwnName(std::string name) {
  OwnNameText() = std::move(name);
}

const std::string& OwnName() {
  return OwnNameText();
}

const Command* FindCommand(const std::string& name) {
  // When two commands share a name, the first one in the table's current order is found.
  for (const Command& c : Table())
    if (c.name == name) return &c;
  return nullptr;
}

const std::vector<Command>& AllCommands() {
  std::sort(Table().begin(), Table().end(),
            [](const Command& a, const Command& b) { return a.name < b.name; });
  return Table();
}

Registrar::Registrar(std::initializer_list<Command> commands) {
  for (const Command& c : commands) Table().push_back(c);
}

// An optional "-" is taken, but no "+" and no spaces. "12x" fails the end check, "2147483648" is
// out of range, and empty text fails.
int32_t ParseInt32(const std::string& text, const std::string& what) {
  int32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty())
    throw UsageError{what + " must be a whole number from -2147483648 to 2147483647: " +
                     pickstep::AnsiToUtf8(text)};
  return value;
}

}  // namespace talvdb
