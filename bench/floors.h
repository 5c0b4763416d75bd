// The floors the store is measured against: the least the host must do for
// each operation, written with bare system calls and no checks beyond the
// result of each call. A row's floor is what no implementation of that
// operation on this machine can undercut, so store ÷ floor is the overhead.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bench::floor {

// One stat of the file.
void StatOnce(const std::string& hostPath);
// Opens the file and reads all its bytes into buffer (grown as needed, then
// reused, so a warm buffer takes the file in one read); returns how many.
size_t ReadAll(const std::string& hostPath, std::vector<char>& buffer);
// ReadAll as a reader must do it where the host may give less than asked at
// any read: reads on until a read gives nothing.
size_t ReadToEnd(const std::string& hostPath, std::vector<char>& buffer);
// Opens for appending, writes text, flushes it to the disk when asked, closes.
void AppendText(const std::string& hostPath, std::string_view text, bool flush = false);
// Opens for writing, writes bytes at offset, flushes when asked, closes.
void WriteAt(const std::string& hostPath, uint64_t offset, std::string_view bytes,
             bool flush = false);
// Writes bytes to a new file beside the path, flushes it, renames it over the
// path and flushes the folder: the least a replace must do to be on the disk
// whatever happens. Without durable, no flushes.
void ReplaceWith(const std::string& hostPath, std::string_view bytes, bool durable = true);
// The least a log line kept open costs: a stat of the log's name (does it
// still lead to the open file?) and one write of the line to that file,
// opened for appending once (fd).
void CheckedLine(const std::string& logHost, int fd, std::string_view line);
// Cuts the file back to length (to undo an append between iterations).
void Truncate(const std::string& hostPath, uint64_t length);

}  // namespace bench::floor
