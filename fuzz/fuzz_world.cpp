#include "fuzz/fuzz_world.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unordered_set>

#include "app/declarations.h"
#include "databank/state.h"
#include "interface/state.h"
#include "platform/clock.h"
#include "platform/host.h"
#include "status/state.h"

namespace fs = std::filesystem;

namespace fuzz {
namespace {

std::string world;

void RemoveWorld() {
  std::error_code ignored;
  if (!world.empty()) fs::remove_all(world, ignored);
}

std::string MakeWorld() {
  std::string base =
      fs::is_directory("/dev/shm") && ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  std::string pattern = base + "/pickstep-fuzz-XXXXXX";
  if (!::mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    std::abort();
  }
  for (const char* folder : {"prog", "tmp", "work", "home", "drives"})
    fs::create_directories(pattern + "/" + folder);
  ::setenv("TALV_ROOT", (pattern + "/drives").c_str(), 1);
  ::setenv("TALV_PROGRAM_DIR", (pattern + "/prog").c_str(), 1);
  ::setenv("TEMP", (pattern + "/tmp").c_str(), 1);
  ::setenv("TMP", (pattern + "/tmp").c_str(), 1);
  ::setenv("HOME", (pattern + "/home").c_str(), 1);
  ::unsetenv("TALV");
  fs::current_path(pattern + "/work");
  platform::SetCommandLine("");
  platform::ResetHost();
  std::atexit(RemoveWorld);
  return pattern;
}

}  // namespace

const std::string& World() {
  if (world.empty()) world = MakeWorld();
  return world;
}

void ResetModules() {
  World();
  // Caches must go: a file rewritten within one tick of the host's clock at
  // the same length keeps its signature, and a cached answer would outlive it.
  const Data::State keptData = Data::state();
  const File::State keptFile = File::state();
  const bool logged =
      keptData.DatabankLogOn || keptFile.InterfaceLogOn || STATUS::state().StatusLogOn;
  Data::ResetState();
  Data::state().TempDir = keptData.TempDir;
  Data::state().RunPath = keptData.RunPath;
  File::ResetState();
  File::state().InterfaceTempDir = keptFile.InterfaceTempDir;
  STATUS::ResetState();
  Declarations::ResetState();
  if (!logged) return;
  for (const char* log :
       {"Database_IO.log", "BXQ_use.log", "STATUS.log", "Database_IO.log.x", "BXQ_use.log.x"})
    ::unlink(ProgramFile(log).c_str());
}

std::string ProgramFile(const std::string& name) {
  return World() + "/prog/" + name;
}

void WriteHost(const std::string& hostPath, std::string_view bytes) {
  std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  Check(out.good(), "write a host file", hostPath);
}

std::string ReadHost(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void RemoveHost(const std::string& hostPath) {
  std::error_code ignored;
  fs::remove_all(hostPath, ignored);
}

std::vector<std::string_view> SplitLines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.push_back(bytes.substr(start));
      break;
    }
    lines.push_back(bytes.substr(start, end - start));
    start = end + (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n' ? 2 : 1);
  }
  return lines;
}

void SetStoreSwitches(uint8_t flags) {
  Data::state().CachingOff = flags & 1;
  Data::state().DatabankLogOn = flags & 2;
  Data::state().WriteCachingOff = flags & 4;
}

std::vector<Entry> FirstEntries(std::string_view bytes) {
  std::vector<Entry> entries;
  std::unordered_set<std::string> seen;
  for (std::string_view line : SplitLines(bytes)) {
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string key = text::Upper(text::TrimView(line.substr(0, eq)));
    if (key.empty() || !seen.insert(key).second) continue;
    std::string value = text::Trim(line.substr(eq + 1));
    if (!value.empty()) entries.push_back({key, value});
  }
  return entries;
}

std::string ReferenceValue(std::string_view bytes, std::string_view key) {
  std::string wanted = text::Upper(text::TrimView(key));
  for (std::string_view line : SplitLines(bytes)) {
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    if (text::Upper(text::TrimView(line.substr(0, eq))) == wanted)
      return text::Trim(line.substr(eq + 1));
  }
  return "";
}

std::string AcrossReadBlocks(std::string_view bytes, uint8_t shift) {
  // Where a reader's blocks may end: after a small first read, after one
  // block of either size the readers have used, after a first read and a block.
  constexpr size_t kBoundaries[] = {4 * 1024, 64 * 1024, 128 * 1024, (4 + 128) * 1024};
  const size_t boundary = kBoundaries[(shift >> 6) & 3];
  std::string filler;
  if (shift & 32) {
    // A line end split by the boundary: CR last in one block, LF first in the next.
    filler.assign(boundary - 1, 'f');
  } else {
    filler.assign(boundary - 2 - shift % 32, 'f');
  }
  filler += "\r\n";
  filler += bytes;
  return filler;
}

void Check(bool ok, const char* what, std::string_view detail) {
  if (ok) return;
  std::fprintf(stderr, "FUZZ CHECK FAILED: %s\n  ", what);
  std::fwrite(detail.data(), 1, detail.size(), stderr);  // NUL bytes included
  std::fputc('\n', stderr);
  std::abort();
}

}  // namespace fuzz
