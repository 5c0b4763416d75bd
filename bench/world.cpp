/*
 * Builds and removes a scratch file tree for the benchmarks and writes their data files. OpenWorld
 * makes a unique temporary folder with five subfolders, points the environment at them, moves into
 * "work" and resets the modules. HostPath places every named file under "prog", so OpenWorld must
 * run before any file is made. Databank and Series write each file once per run and record its
 * length in Made, and CloseWorld removes the tree and clears that record.
 */
#include "bench/world.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>

#include "app/modules.h"
#include "databank/state.h"
#include "interface/state.h"
#include "platform/host.h"
#include "status/state.h"

namespace fs = std::filesystem;

namespace bench {
namespace {

fs::path& Root() {
  static fs::path root;
  return root;
}

// The files made in this run, with their lengths as written.
std::map<std::string, uint64_t>& Made() {
  static std::map<std::string, uint64_t> made;
  return made;
}

}  // namespace

void OpenWorld() {
  std::string base = fs::temp_directory_path() / "pickstep-bench-XXXXXX";
  // mkdtemp replaces the trailing X's in the buffer itself, so base then holds the folder's real
  // name; it returns null on failure.
  if (!mkdtemp(base.data())) throw std::runtime_error("cannot make the scratch folder");
  Root() = base;
  for (const char* folder : {"prog", "tmp", "work", "drives", "home"})
    fs::create_directories(Root() / folder);
  setenv("TALV_ROOT", (Root() / "drives").c_str(), 1);
  setenv("TALV_PROGRAM_DIR", (Root() / "prog").c_str(), 1);
  setenv("TEMP", (Root() / "tmp").c_str(), 1);
  setenv("TMP", (Root() / "tmp").c_str(), 1);
  setenv("HOME", (Root() / "home").c_str(), 1);
  unsetenv("TALV");
  fs::current_path(Root() / "work");
  ResetAllModules();
}

void CloseWorld() {
  if (Root().empty()) return;
  fs::current_path("/");
  std::error_code ignored;
  fs::remove_all(Root(), ignored);
  Root().clear();
  Made().clear();
}

std::string HostPath(const std::string& name) {
  return Root() / "prog" / name;
}

uint64_t Databank(const std::string& name, uint64_t size, const std::string& lastValue) {
  // A name already made returns its length as first written, without rewriting, even if another
  // size or lastValue is asked for.
  if (auto made = Made().find(name); made != Made().end()) return made->second;
  std::string last = std::string(kWantedKey) + "=" + lastValue + "\r\n";
  std::ofstream out(HostPath(name), std::ios::binary);
  std::string block;
  uint64_t written = 0;
  char line[64];
  // A generated line is added while the total with the closing key line is still below size, so
  // the file ends at least size long, with less than one generated line of excess.
  for (unsigned n = 1; written + block.size() + last.size() < size; ++n) {
    int length = std::snprintf(line, sizeof line, "Setting%07u=Value of setting %07u\r\n", n, n);
    block.append(line, static_cast<size_t>(length));
    // Writes in blocks of about one MiB, so memory stays bounded for large files.
    if (block.size() >= kMiB) {
      out << block;
      written += block.size();
      block.clear();
    }
  }
  // The wanted key's line always comes last, after every generated setting.
  block += last;
  out << block;
  written += block.size();
  if (!out.flush()) throw std::runtime_error("cannot write " + HostPath(name));
  Made()[name] = written;
  return written;
}

void Series(const std::string& name, const std::string& prefix, int members) {
  if (Made().count(name)) return;
  std::string text;
  for (int n = 1; n <= members; ++n)
    text += prefix + std::to_string(n) + "=Member " + std::to_string(n) + "\r\n";
  std::ofstream(HostPath(name), std::ios::binary) << text;
  Made()[name] = text.size();
}

std::string SizeName(uint64_t size) {
  // Integer division: 512 × 1024 gives "512KiB", and 1.5 MiB gives "1MiB".
  if (size >= kMiB) return std::to_string(size / kMiB) + "MiB";
  return std::to_string(size / kKiB) + "KiB";
}

std::string Thousands(int64_t n) {
  std::string digits = std::to_string(n);
  // Inserts a comma every three digits from the right, so 1234567 becomes "1,234,567".
  for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

void ForgetDatabankLog() {
  std::error_code ignored;
  // Deletes the databank log under "prog"; a missing file is ignored.
  fs::remove(HostPath("Database_IO.log"), ignored);
}

}  // namespace bench
