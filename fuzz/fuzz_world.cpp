#include "fuzz/fuzz_world.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/modules.h"
#include "databank/state.h"
#include "interface/state.h"
#include "platform/block_sizes.h"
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

// The exit handler below misses libFuzzer's early stops (SIGUSR1, a finding,
// a kill), so a run may name a folder of its own to hold its worlds and
// remove that afterwards.
std::string WorldsFolder() {
  if (const char* folder = std::getenv("PICKSTEP_FUZZ_SCRATCH"); folder && *folder) return folder;
  return fs::is_directory("/dev/shm") && ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
}

std::string MakeWorld() {
  std::string pattern = WorldsFolder() + "/pickstep-fuzz-XXXXXX";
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
  ResetAllModules();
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
  ResetAllModules();
  Data::state().TempDir = keptData.TempDir;
  Data::state().RunPath = keptData.RunPath;
  File::state().InterfaceTempDir = keptFile.InterfaceTempDir;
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
  std::string bytes;
  std::error_code error;
  const uintmax_t size = fs::file_size(hostPath, error);
  if (error) return bytes;
  bytes.resize(size);
  std::ifstream in(hostPath, std::ios::binary);
  in.read(bytes.data(), static_cast<std::streamsize>(size));
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

void RemoveHost(const std::string& hostPath) {
  std::error_code ignored;
  fs::remove_all(hostPath, ignored);
}

std::vector<std::string_view> SplitLines(std::string_view bytes) {
  // A plain loop rather than find_first_of: that calls memchr once per byte,
  // and under AddressSanitizer each call is checked on its own.
  std::vector<std::string_view> lines;
  const char* at = bytes.data();
  const char* const end = at + bytes.size();
  while (at < end) {
    const char* stop = at;
    while (stop < end && *stop != '\r' && *stop != '\n') ++stop;
    lines.emplace_back(at, static_cast<size_t>(stop - at));
    if (stop == end) break;
    at = stop + (*stop == '\r' && stop + 1 < end && stop[1] == '\n' ? 2 : 1);
  }
  return lines;
}

void SetStoreSwitches(uint8_t flags) {
  Data::state().CachingOff = flags & 1;
  Data::state().DatabankLogOn = flags & 2;
  Data::state().WriteCachingOff = flags & 4;
}

Model::Model(std::string bytes) : bytes_(std::move(bytes)), lines_(SplitLines(bytes_)) {
  for (std::string_view line : lines_) {
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string key = text::Upper(text::TrimView(line.substr(0, eq)));
    auto [at, first] = first_.try_emplace(key, text::Trim(line.substr(eq + 1)));
    if (first && !key.empty() && !at->second.empty()) entries_.push_back({key, at->second});
  }
}

std::string Model::Value(std::string_view key) const {
  auto at = first_.find(text::Upper(text::TrimView(key)));
  return at == first_.end() ? std::string() : at->second;
}

std::string AcrossReadBlocks(std::string_view bytes, uint8_t shift) {
  // Where blocks may end: after a line reader's small first read, after a
  // written or copied block, after a full line block, after a first read
  // and a line block.
  using namespace platform;
  constexpr size_t kBoundaries[] = {kFirstReadBytes, kWriteBlockBytes, kLineBlockBytes,
                                    kFirstReadBytes + kLineBlockBytes};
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
