// Rewriting a file as a whole: the one way this system replaces a file's
// content, used by every rebuild of a databank (Set, RemoveAllSerials, the
// STATUS compaction), by the removal of an interface file's first entry, and
// by appends and in-place writes that one write of the host could leave torn.
//
// The caller holds the file's lock (lock.h, or the interface file's lock).
// The rewrite takes the swap file that the family's programs wait for, when
// the caller names one; writes the new content beside the file (a link is
// followed, so the link stays and the file it names is rewritten), reading
// the present content through the lock's open where it has one; copies
// again when a program that takes no lock changed the file meanwhile;
// flushes the new file, renames it over the old one and flushes the folder;
// then removes the swap file. The new file is locked from the moment it is
// made, so the caller's lock passes to it without a gap. A failure or a kill
// at any point leaves the file as it was or wholly new, and what a killed
// writer leaves behind (its staged file, its swap file) is removed by the
// next writer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file_lock.h"
#include "platform/line_reader.h"
#include "platform/staged_file.h"

namespace Data {

class DatabankLock;

// The file numbers of a rewrite, which the log lines show.
struct RewriteFileNumbers {
  int newFile = 0;      // the new file's
  int presentFile = 0;  // the one under which the present content was read
};

// Names a free swap path, waiting for its holder as the naming rule wants;
// asked again when another writer takes the name first.
using SwapNamer = std::function<std::string()>;
// Writes the new content into fresh, reading the present content of the
// file from present (the lock's open of it, or null: the file is opened).
using Fill = std::function<void(const platform::FileLock* present, platform::StagedFile& fresh,
                                RewriteFileNumbers& numbers)>;

// Called twice by a rewrite: with no lock just before the new file takes the
// file's name, while the former file still has it, and with the new file's
// lock as soon as the new file has the name. The new file is locked from the
// moment it is made, so the caller's lock passes to it without a gap, and
// the caller holds the lock of whatever file has the name.
using Adopt = std::function<void(platform::FileLock)>;

// Rewrites the existing file at path (a Windows path the caller has locked;
// present is that lock's open of the file, or null). With swapName empty no
// swap file is taken.
void RewriteFile(const std::string& path, const platform::FileLock* present,
                 const SwapNamer& swapName, const Fill& fill, const Adopt& adopt,
                 RewriteFileNumbers* numbers = nullptr);

// Reads the present content of path for a Fill, through the lock's open
// when there is one.
std::unique_ptr<platform::LineReader> ReadPresent(const std::string& path,
                                                  const platform::FileLock* present);

// A Fill that copies the present lines that keep() accepts, unchanged and
// each ended by CR LF, then lastLine with CR LF unless it is empty. A line
// longer than platform::kHeldLineBytes is streamed, never held: keep() sees
// only its first part when that part holds the "=" and a byte of the value
// other than a space, so keep() must decide such a line by its key and by
// whether the trimmed line or value is empty.
Fill CopyKeptLines(const std::string& path, std::function<bool(std::string_view)> keep,
                   std::string lastLine);

// Decides a line for CopyEditedLines: false leaves it out; true copies it,
// as it stands or, when the call puts a text that is not empty into
// replacement, as that text instead.
using LineEdit = std::function<bool(std::string_view line, std::string& replacement)>;
// CopyKeptLines with lines that may be replaced. edit() sees a long line by
// its first part on the same terms as keep(); a long line replaced is never
// read whole.
Fill CopyEditedLines(const std::string& path, LineEdit edit, std::string lastLine);

// Appends text to the locked file at path, whole even when the process is
// killed: in one write where the host cannot cut it, else by a rewrite,
// which hands the new file's lock to adopt. number, when given, is the file
// number under which the text was written.
void AppendWhole(const std::string& path, std::string_view text, const Adopt& adopt,
                 int* number = nullptr);
// Writes bytes over the locked file's bytes from offset, likewise.
void WriteWhole(const std::string& path, uint64_t offset, std::string_view bytes,
                const Adopt& adopt);

// Creates the file at path holding text, in one step, and hands its lock to
// lock. Returns false, creating nothing, when a file exists at path by then
// (another writer was first): the caller locks it and decides again.
// number, when given, is the file number under which the file was written.
bool CreateDatabankFile(const std::string& path, std::string_view text, DatabankLock& lock,
                        int* number = nullptr);

}  // namespace Data
