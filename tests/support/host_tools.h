// What a test does to a file as another program would (set its times, write
// into it in place, replace it by a rename, hold its lock from an open of
// its own), through the real host, so the same case runs on Linux and on
// Windows. Each call fails the test on an error the host reports.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/env.h"

namespace test {

// A host path as the host layer takes it (UTF-8 on every host).
std::string HostText(const std::filesystem::path& path);

// The file's modification time, in nanoseconds since the epoch.
int64_t ModifiedNs(const std::filesystem::path& path);
void SetModifiedNs(const std::filesystem::path& path, int64_t modifiedNs);

// Writes bytes at the start of an existing file and cuts it after them;
// false when the file cannot be opened (it is being replaced).
bool OverwriteInPlace(const std::filesystem::path& path, std::string_view bytes);

// Renames from over to, replacing it, as the host does it.
void RenameOver(const std::filesystem::path& from, const std::filesystem::path& to);

// Makes a FIFO (0 or the host's error). Windows has none in its file
// system, its named pipes live under \\.\pipe\ alone: a case about FIFOs
// says it is skipped there.
int MakeFifo(const std::filesystem::path& path);
#ifdef _WIN32
#define SKIP_WITHOUT_FIFOS() \
  GTEST_SKIP() << "no FIFOs on Windows: its named pipes live under \\\\.\\pipe\\ alone"
#else
#define SKIP_WITHOUT_FIFOS() static_cast<void>(0)
#endif

// Whether taking a file's mode bits away keeps this process from reading
// it: not for root, and not on Windows, where the bits set only the
// read-only attribute.
bool ModesBindThisUser();

// Puts what is no regular file at path, for cases about any such: a FIFO,
// or on Windows, which has none, a folder.
void MakeNoRegularFile(const std::filesystem::path& path);

// A name in folder for what is no regular file but would be read as a
// file, and the kind a refusal of it names: a FIFO made there as name, or on
// Windows, which has no FIFOs in its folders, the device NUL, which every
// folder holds. A folder would not do: it is no file at all.
struct NoRegularFile {
  std::string name;
  std::string kind;
};
NoRegularFile NoRegularFileIn(const std::filesystem::path& folder, const std::string& name);

// Whether another open of the file could take its exclusive lock now (the
// host's locks belong to an open, so another process would meet the same).
bool FreeForAnotherOpen(const std::filesystem::path& path);

// Skips a case whose ground Windows lacks, or that fails there for a
// reason the message names.
#ifdef _WIN32
#define SKIP_ON_WINDOWS(why) GTEST_SKIP() << (why)
#else
#define SKIP_ON_WINDOWS(why) static_cast<void>(0)
#endif

// An open of the file that holds the host's exclusive lock until it ends.
class HeldLock {
 public:
  explicit HeldLock(const std::filesystem::path& path);
  ~HeldLock() { Release(); }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  bool held() const { return fd_.isOpen(); }
  void Release();

 private:
  platform::FileHandle fd_;
};

}  // namespace test
