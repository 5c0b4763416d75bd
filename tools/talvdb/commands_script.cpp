// talvdb check-script: the mistakes of a wizard script that the wizard
// itself passes over, one a line, with the step and key they concern.
#include "app/script_check.h"
#include "tools/talvdb/command.h"

namespace talvdb {
namespace {

Result CheckScript(Args& a) {
  std::string lines;
  for (const Wizard::ScriptMistake& mistake : Wizard::CheckScript(a[0]))
    lines += (lines.empty() ? "" : "\n") + a[0] + ": " + Wizard::Describe(mistake);
  if (lines.empty()) return Result::Text(a[0] + ": no mistakes found");
  Result result = Result::Text(lines);
  result.exitStatus = 1;
  return result;
}

const Registrar kScriptCommands{
    {"check-script", "SCRIPT",
     "Lists the mistakes in a wizard script that the wizard passes over: a SCRIPT that does not "
     "exist (the example is shown instead), options past E, UTF-8 text in the Windows-1252 "
     "script, a step whose target databank does not exist and is not in C:\\FileLoc; each "
     "with its step and key. Exits 1 when it finds one.",
     1, 1, CheckScript},
};

}  // namespace
}  // namespace talvdb
