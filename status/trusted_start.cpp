#include "status/trusted_start.h"

#include <filesystem>
#include <string>
#include <vector>

#include "databank/paths.h"
#include "platform/codepage.h"
#include "platform/failure.h"
#include "platform/file_names.h"
#include "platform/launcher.h"
#include "platform/paths.h"
#include "platform/trust.h"
#include "status/hooks.h"
#include "status/location.h"
#include "status/module.h"
#include "status/state.h"

namespace STATUS {
namespace {

// The script that a registered interpreter is given (its first argument, a
// host path of a file): run as the user, it must be theirs to trust as the
// program must.
std::string ScriptOf(std::string_view command) {
  std::vector<std::string> words = platform::SplitCommandLine(command);
  if (words.size() < 2) return "";
  std::string host = platform::AnsiToUtf8(words[1]);
  // A full host path: from the root, or on Windows from a drive or share.
  if (!std::filesystem::path(host).is_absolute() && !host.starts_with('/')) return "";
  return platform::FileExists(platform::WindowsFormOf(host)) ? host : "";
}

}  // namespace

void StartTrustedProgram(std::string_view app, std::string_view command, int32_t windowState) {
  auto refuseIfUntrusted = [&](const std::string& reason) {
    if (reason.empty()) return;
    Log("Refused to run application [" + std::string(app) + "] (path is [" + std::string(command) +
        "]): " + reason);
    ShowWarning(kWarningTitle,
                "The application [" + std::string(app) + "] was not started: " + reason + ".");
    platform::Fail("start program", command, "not trusted: " + reason);
  };
  // Once the command names a program: what names none fails as it always has.
  platform::StartProgram(command, windowState, [&](const std::string& program) {
    const std::string registry =
        platform::LocateHostPath(Data::ResolveDatabankPath(state().StatusPath));
    refuseIfUntrusted(platform::DistrustOf(registry, "the STATUS databank"));
    refuseIfUntrusted(platform::DistrustOf(program, "the program"));
    if (std::string script = ScriptOf(command); !script.empty())
      refuseIfUntrusted(platform::DistrustOf(script, "the script"));
  });
}

}  // namespace STATUS
