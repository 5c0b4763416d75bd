// The peers: two common INI libraries doing the same jobs on the same files.
// SimpleIni loads the whole file into a map (and saves it whole); inih
// streams the file through a callback with a fixed line buffer. Keys before
// any section header are the store's keys; both compare them without regard
// to letter case, as the store does.
#pragma once

#include <string>

namespace bench::peer {

// SimpleIni: load the file and get the key's value.
std::string SimpleIniGet(const std::string& hostPath, const std::string& key);
// SimpleIni: load the file, set the key's value and save the file.
void SimpleIniSet(const std::string& hostPath, const std::string& key, const std::string& value);
// SimpleIni: load the file and count prefix1, prefix2, ... until one is missing.
int SimpleIniCount(const std::string& hostPath, const std::string& prefix);

// inih: parse the file and keep the first value of the key.
std::string InihGet(const std::string& hostPath, const std::string& key);
// inih: parse the file into a map and count the series as above.
int InihCount(const std::string& hostPath, const std::string& prefix);

}  // namespace bench::peer
