#include "databank/rebuild.h"

#include "platform/files.h"

namespace Data {

RebuildNumbers RebuildDatabank(const std::string& path, const std::string& swap,
                               const std::function<bool(std::string_view)>& keep,
                               std::string_view lastLine) {
  RebuildNumbers numbers;
  platform::LinkOrCopyExclusive(path, swap);
  std::string fresh = path + "." + std::to_string(platform::ProcessId()) + ".new";
  try {
    {
      platform::AppendFile out(fresh);
      platform::LineReader in(swap);
      numbers.serial = out.number();
      numbers.swapSerial = in.number();
      std::string block;
      std::string_view line;
      while (in.Next(line)) {
        if (!keep(line)) continue;
        block.append(line);
        block += "\r\n";
        if (block.size() >= 64 * 1024) {
          out.Write(block);
          block.clear();
        }
      }
      if (!lastLine.empty()) {
        block.append(lastLine);
        block += "\r\n";
      }
      out.Write(block);
      out.Close();
    }
    platform::ReplaceFile(fresh, path);
  } catch (...) {
    // The databank is untouched; leave no half-written file and free the swap name.
    try {
      if (platform::FileExists(fresh)) platform::DeleteFile(fresh);
      platform::DeleteFile(swap);
    } catch (...) {
    }
    throw;
  }
  platform::DeleteFile(swap);
  return numbers;
}

}  // namespace Data
