/*
 * Each peer function rereads the file on every call: the SimpleIni ones load it whole into a fresh
 * CSimpleIniA, and the inih ones stream it through a callback into a Wanted or a set of
 * upper-cased names. A failed load, save or parse throws std::runtime_error. Both counts probe
 * prefix1, prefix2, … and return the first missing number.
 */
#include "bench/peers.h"

#define SI_NO_CONVERSION
#include <SimpleIni.h>
#include <ini.h>
#include <strings.h>

#include <stdexcept>
#include <unordered_set>

namespace bench::peer {
namespace {

void Load(CSimpleIniA& ini, const std::string& hostPath) {
  if (ini.LoadFile(hostPath.c_str()) < 0)
    throw std::runtime_error("SimpleIni cannot load " + hostPath);
}

struct Wanted {
  const std::string* key;
  std::string value;
  bool found = false;
};

// The section is ignored, the first match wins and later duplicates are skipped; returning 1 lets
// inih go on parsing.
int KeepWanted(void* user, const char*, const char* name, const char* value) {
  auto* wanted = static_cast<Wanted*>(user);
  if (!wanted->found && strcasecmp(name, wanted->key->c_str()) == 0) {
    wanted->value = value;
    wanted->found = true;
  }
  return 1;
}

// The cast to unsigned char keeps toupper defined for bytes above 127.
std::string Folded(const char* text) {
  std::string folded(text);
  for (char& c : folded) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return folded;
}

int KeepName(void* user, const char*, const char* name, const char*) {
  static_cast<std::unordered_set<std::string>*>(user)->insert(Folded(name));
  return 1;
}

}  // namespace

std::string SimpleIniGet(const std::string& hostPath, const std::string& key) {
  CSimpleIniA ini;
  Load(ini, hostPath);
  // The empty section name holds the keys before any header; a missing key gives "".
  return ini.GetValue("", key.c_str(), "");
}

void SimpleIniSet(const std::string& hostPath, const std::string& key, const std::string& value) {
  CSimpleIniA ini;
  Load(ini, hostPath);
  ini.SetValue("", key.c_str(), value.c_str());
  if (ini.SaveFile(hostPath.c_str()) < 0)
    throw std::runtime_error("SimpleIni cannot save " + hostPath);
}

int SimpleIniCount(const std::string& hostPath, const std::string& prefix) {
  CSimpleIniA ini;
  Load(ini, hostPath);
  // Members 1 to 1000 present give 1001, which is why the benchmarks expect members + 1.
  int n = 1;
  while (*ini.GetValue("", (prefix + std::to_string(n)).c_str(), "")) ++n;
  return n;
}

std::string InihGet(const std::string& hostPath, const std::string& key) {
  Wanted wanted{&key, {}};
  if (ini_parse(hostPath.c_str(), KeepWanted, &wanted) < 0)
    throw std::runtime_error("inih cannot read " + hostPath);
  return wanted.value;
}

int InihCount(const std::string& hostPath, const std::string& prefix) {
  std::unordered_set<std::string> names;
  if (ini_parse(hostPath.c_str(), KeepName, &names) < 0)
    throw std::runtime_error("inih cannot read " + hostPath);
  int n = 1;
  while (names.count(Folded((prefix + std::to_string(n)).c_str()))) ++n;
  return n;
}

}  // namespace bench::peer
