#include "databank/rewrite.h"
#include "platform/append_file.h"
#include "platform/byte_file.h"
#include "platform/file_names.h"
#include "platform/open_regular.h"
#include "platform/torn_writes.h"

#include <algorithm>
#include <new>

#include "databank/caches.h"
#include "databank/lock.h"
#include "platform/block_sizes.h"
#include "platform/claim_file.h"
#include "platform/failure.h"

namespace Data {
namespace {

// Each retry waits for the swap's holder first, so this bound is reached
// only when other writers keep taking the swap name.
constexpr int kSwapAttempts = 100;
// A program that takes no lock and keeps writing the file is not waited for
// without end: the last copy stands.
constexpr int kCopyAttempts = 3;

platform::ClaimFile TakeSwap(const std::string& path, const SwapNamer& swapName) {
  if (!swapName) return {};
  for (int attempt = 1;; ++attempt) {
    std::string swap = swapName();
    platform::ClaimFile taken = platform::ClaimFile::Take(swap, path);
    if (taken.held()) return taken;
    if (attempt >= kSwapAttempts) platform::Fail("create swap file", swap, "File exists");
  }
}

// Copies the present file's bytes into fresh with bytes in place of those
// from offset on (beyond the end, they are appended).
void SpliceCopy(const std::string& path, platform::StagedFile& fresh, uint64_t offset,
                std::string_view bytes) {
  platform::HostFile present = platform::OpenRegular(path, platform::kOpenRead, "open for reading");
  std::string block(platform::kCopyBlockBytes, '\0');
  const uint64_t resume = offset + bytes.size();
  uint64_t at = 0;
  bool spliced = false;
  for (;;) {
    size_t n = present.Read(block.data(), block.size(), static_cast<int64_t>(at));
    std::string_view got(block.data(), n);
    // The part of this block before the splice, the splice, the part after.
    if (at < offset)
      fresh.Write(got.substr(0, static_cast<size_t>(std::min<uint64_t>(n, offset - at))));
    if (!spliced && (at + n >= offset || n == 0)) {
      fresh.Write(bytes);
      spliced = true;
    }
    if (at + n > resume) {
      const uint64_t from = std::max(at, resume) - at;
      fresh.Write(got.substr(static_cast<size_t>(from)));
    }
    if (n == 0) break;
    at += n;
  }
}

// Adds line and its end to block, or writes both out at once when they are
// as large as a block themselves, so a long line is never copied whole.
void CopyLine(std::string_view line, std::string& block, platform::StagedFile& fresh) {
  if (block.size() + line.size() >= platform::kWriteBlockBytes) {
    fresh.Write(block);
    block.clear();
    if (line.size() >= platform::kWriteBlockBytes) {
      fresh.Write(line);
      fresh.Write("\r\n");
      return;
    }
  }
  block.append(line);
  block += "\r\n";
}

// Whether the first part of a long line decides a keep() of CopyKeptLines
// as the whole line would: it holds the "=" and, after it, a byte of the
// value that is no space.
bool DecidedByHead(std::string_view head) {
  const size_t eq = head.find('=');
  return eq != std::string_view::npos &&
         head.find_first_not_of(' ', eq + 1) != std::string_view::npos;
}

// Writes a cut line, its first part and then its rest as the reader hands
// it out, with its end.
void CopyCutLine(std::string_view head, platform::LineReader& in, std::string& block,
                 platform::StagedFile& fresh) {
  fresh.Write(block);
  block.clear();
  fresh.Write(head);
  in.RestOfLine([&fresh](std::string_view piece) { fresh.Write(piece); });
  fresh.Write("\r\n");
}

}  // namespace

std::unique_ptr<platform::LineReader> ReadPresent(const std::string& path,
                                                  const platform::FileLock* present) {
  if (present && present->held()) return std::make_unique<platform::LineReader>(*present, path);
  return std::make_unique<platform::LineReader>(path);
}

void RewriteFile(const std::string& path, const platform::FileLock* present,
                 const SwapNamer& swapName, const Fill& fill, const Adopt& adopt,
                 RewriteFileNumbers* numbers) {
  platform::ClaimFile swap = TakeSwap(path, swapName);
  RewriteFileNumbers counted;
  for (int attempt = 1;; ++attempt) {
    const platform::FileInfo before = platform::Stat(path);
    platform::StagedFile fresh(path);
    counted.newFile = fresh.fileNumber();
    // A line too long for the memory left fails the rewrite like any other
    // failure, and the staged copy goes.
    platform::NamingMemory("rewrite", path, [&] { fill(present, fresh, counted); });
    // A file that someone deleted meanwhile gets the content read before.
    const platform::FileInfo after = platform::Stat(path);
    const bool changed =
        after.exists() && (!before.exists() || SignatureOf(before) != SignatureOf(after));
    // The lock's open stays on the former file; a changed file is read anew.
    if (changed) present = nullptr;
    if (changed && attempt < kCopyAttempts) continue;
    fresh.Sync();
    // The caller hears of the replacement while the former file still has
    // the name, and takes over the new file's lock once the new file has it;
    // the lock is held from the moment the file was made, so there is no
    // gap. Should the rename fail, the open is closed before the staged file
    // is removed: a file system may keep a removed open file under a hidden
    // name (NFS, FUSE), which one whose renames fail would leave behind.
    platform::FileLock lock = fresh.TakeLock();
    adopt(platform::FileLock());
    fresh.Replace();
    adopt(std::move(lock));
    if (numbers) *numbers = counted;
    swap.Remove();
    return;
  }
}

Fill CopyEditedLines(const std::string& path, LineEdit edit, std::string lastLine) {
  return [path, edit = std::move(edit), lastLine = std::move(lastLine)](
             const platform::FileLock* present, platform::StagedFile& fresh,
             RewriteFileNumbers& numbers) {
    std::unique_ptr<platform::LineReader> in = ReadPresent(path, present);
    numbers.presentFile = in->fileNumber();
    std::string block;
    std::string_view line;
    in->HoldAtMost(platform::kHeldLineBytes);
    std::string whole, replacement;
    while (in->Next(line)) {
      if (in->lineCut() && !DecidedByHead(line)) {
        whole.assign(line);
        in->TakeRest(whole);
        line = whole;
      }
      replacement.clear();
      if (!edit(line, replacement)) continue;
      if (!replacement.empty()) {
        // A cut line's rest is passed over by the next call.
        CopyLine(replacement, block, fresh);
      } else if (in->lineCut()) {
        CopyCutLine(line, *in, block, fresh);
      } else {
        CopyLine(line, block, fresh);
      }
    }
    if (!lastLine.empty()) {
      block.append(lastLine);
      block += "\r\n";
    }
    fresh.Write(block);
  };
}

Fill CopyKeptLines(const std::string& path, std::function<bool(std::string_view)> keep,
                   std::string lastLine) {
  return CopyEditedLines(
      path, [keep = std::move(keep)](std::string_view line, std::string&) { return keep(line); },
      std::move(lastLine));
}

void AppendWhole(const std::string& path, std::string_view text, const Adopt& adopt, int* number) {
  {
    platform::AppendFile file(path);
    if (number) *number = file.fileNumber();
    if (platform::WriteCannotTear(file.Length(), text.size())) {
      file.Write(text);
      file.Close();
      return;
    }
  }
  RewriteFileNumbers numbers;
  RewriteFile(
      path, nullptr, {},
      [&](const platform::FileLock*, platform::StagedFile& fresh, RewriteFileNumbers&) {
        SpliceCopy(path, fresh, platform::Stat(path).length, text);
      },
      adopt, &numbers);
  if (number) *number = numbers.newFile;
}

void WriteWhole(const std::string& path, uint64_t offset, std::string_view bytes,
                const Adopt& adopt) {
  if (platform::WriteCannotTear(offset, bytes.size())) {
    platform::ByteFile file(path);
    file.WriteAt(offset, bytes);
    file.Close();
    return;
  }
  RewriteFile(
      path, nullptr, {},
      [&](const platform::FileLock*, platform::StagedFile& fresh, RewriteFileNumbers&) {
        SpliceCopy(path, fresh, offset, bytes);
      },
      adopt);
}

namespace {

// On a network file system other machines wait for the lock file, taken
// before the name is. The new file is placed closed, as SMB renames no open
// file, and opened again under the lock file once it has the name; should
// that open fail, the new databank stands, whole.
bool PlaceUnderLockFile(const std::string& path, platform::StagedFile& fresh,
                        platform::FileLock staged, DatabankLock& lock) {
  platform::NetworkLock network = platform::NetworkLock::Take(path);
  staged.Release();
  if (!fresh.PlaceIfAbsent()) return false;
  lock.Adopt(platform::LockFileUnder(path, std::move(network)));
  return true;
}

}  // namespace

bool CreateDatabankFile(const std::string& path, std::string_view text, DatabankLock& lock,
                        int* number) {
  platform::StagedFile fresh(path);
  if (number) *number = fresh.fileNumber();
  fresh.Write(text);
  fresh.Sync();
  // Taken before the file has the name, so nothing can fail once it has.
  platform::FileLock own = fresh.TakeLock();
  if (platform::SharedBetweenMachines(path, own.info()))
    return PlaceUnderLockFile(path, fresh, std::move(own), lock);
  if (!fresh.PlaceIfAbsent()) return false;
  lock.Adopt(std::move(own));
  return true;
}

}  // namespace Data
