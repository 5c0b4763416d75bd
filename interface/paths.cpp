/*
 * Sets up interface-file access once, completes interface names to full paths, and makes unused
 * swap names in the chosen temporary folder. Set-up is lazy: ResolveInterfacePath and
 * InterfaceSwapName call EnsureInterfaceAccess first. The shared State holds the folder, a flag
 * for a set-up in progress, the last name resolved with its path, and the generator the swap names
 * draw from. Randomize seeds that generator. All swap names of one interface file share one
 * prefix, so ReclaimInterfaceSwapFiles can find them by it.
 */
#include "interface/paths.h"

#include <cmath>
#include <cstdio>

#include "databank/paths.h"
#include "databank/query.h"
#include "databank/set.h"
#include "interface/log.h"
#include "interface/state.h"
#include "platform/claim_file.h"
#include "platform/environment.h"
#include "platform/failure.h"
#include "platform/file_names.h"

namespace File {

void InitInterfaceAccess() {
  platform::OperationScope operation("InitInterfaceAccess");
  State& s = state();
  // The set-up logs through WriteOwnLog, which reaches ResolveInterfacePath and
  // EnsureInterfaceAccess; the flag keeps that path from starting the set-up again.
  s.InterfaceInitRunning = true;
  s.InterfaceTempDir = Data::ChooseTemporaryFolder();
  if (s.InterfaceLogOn) {
    WriteOwnLog("BXQ_use.log",
                "Innitialized interface file access with tempdir [" + s.InterfaceTempDir + "]",
                s.InterfaceLogFailing);
    WriteOwnLog("BXQ_use.log", "   ", s.InterfaceLogFailing);
  }
  s.InterfaceInitRunning = false;
}

void EnsureInterfaceAccess() {
  const State& s = state();
  if (s.InterfaceTempDir.empty() && !s.InterfaceInitRunning) InitInterfaceAccess();
}

std::string ResolveInterfacePath(std::string& name) {
  State& s = state();
  // The cache is keyed by the text as passed, and the return comes before any completion, so a
  // repeat leaves the caller's text unchanged.
  if (name == s.LastInterfaceName) return s.LastInterfacePath;
  std::string passed = name;
  EnsureInterfaceAccess();
  if (name.find(':') == std::string::npos) name = platform::ProgramDirectory() + "\\" + name;
  std::string path = !name.empty() && name.front() == '\\' ? s.InterfaceTempDir + name : name;
  s.LastInterfaceName = passed;
  s.LastInterfacePath = path;
  return path;
}

void Randomize(float seed) {
  // fabs makes a negative reading seed like its positive; a reading of 12.5 becomes seed 12500.
  state().random.seed(static_cast<std::mt19937::result_type>(std::fabs(seed) * 1000.0f));
}

namespace {

std::string SwapPrefix(std::string_view name) {
  return "BXQ." + platform::StoredFileName(name) + ".";
}

}  // namespace

void ReclaimInterfaceSwapFiles(std::string_view name) {
  platform::ReclaimClaims(state().InterfaceTempDir, SwapPrefix(name));
}

std::string InterfaceSwapName(std::string_view name) {
  // A swap name lies in the temporary folder that the set-up chooses.
  EnsureInterfaceAccess();
  State& s = state();
  const std::string prefix = SwapPrefix(name);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (unsigned long n = 1;; ++n) {
    float draw = unit(s.random) * 4095.0f;
    // The draw lies in 0 to 4095 after rounding; 2047.4 gives r = 2047.
    auto r = static_cast<unsigned long>(std::nearbyint(draw));
    char numbers[48];
    // n = 1 and r = 2047 give ".1.7FF.TMP". The leading dot is dropped because the prefix already
    // ends in ".", which gives "BXQ.<stored name>.1.7FF.TMP". Because n grows on every pass, a
    // repeated r still yields a new name.
    std::snprintf(numbers, sizeof numbers, ".%lX.%lX.TMP", n, r);
    std::string candidate = s.InterfaceTempDir + "\\" + prefix + (numbers + 1);
    // Any name in the way is passed over, a link that leads nowhere too:
    // in a shared folder another user may have planted it.
    if (!platform::NameTaken(candidate)) return candidate;
  }
}

}  // namespace File
