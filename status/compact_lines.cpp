#include "status/compact_lines.h"

#include <algorithm>

#include "databank/text.h"
#include "platform/block_sizes.h"
#include "platform/line_reader.h"

namespace STATUS {
namespace {

// Writes "key=value" with the value trimmed as it comes in pieces: the spaces
// in front are dropped, and a run of spaces is only counted until a byte
// other than a space follows it, so trailing spaces never go out.
class TrimmedEntry {
 public:
  TrimmedEntry(const LineCompactor::Sink& out, std::string_view key) : out_(out), key_(key) {}

  void Feed(std::string_view piece) {
    if (!begun_) {
      const size_t at = piece.find_first_not_of(' ');
      padded_ = padded_ || (!piece.empty() && at != 0);
      if (at == std::string_view::npos) return;
      begun_ = true;
      out_(key_);
      out_("=");
      piece.remove_prefix(at);
    }
    const size_t last = piece.find_last_not_of(' ');
    if (last == std::string_view::npos) {
      spaces_ += piece.size();
      return;
    }
    WriteSpaces();
    out_(piece.substr(0, last + 1));
    spaces_ = piece.size() - last - 1;
  }

  // Ends the entry: false when the value was empty and nothing went out;
  // otherwise whether the value stood unpadded.
  bool End(bool& unpadded) {
    unpadded = !padded_ && spaces_ == 0;
    if (!begun_) return false;
    out_("\r\n");
    return true;
  }

 private:
  void WriteSpaces() {
    static const std::string kSpaces(platform::kWriteBlockBytes, ' ');
    for (; spaces_ > 0; spaces_ -= std::min(spaces_, kSpaces.size()))
      out_(std::string_view(kSpaces).substr(0, std::min(spaces_, kSpaces.size())));
  }

  const LineCompactor::Sink& out_;
  std::string_view key_;
  bool begun_ = false;
  bool padded_ = false;  // spaces came before the value
  size_t spaces_ = 0;    // spaces after the last byte written
};

}  // namespace

bool LineCompactor::Take(std::string_view line, platform::LineReader* reader) {
  std::string whole;
  size_t eq = line.find('=');
  if (eq == std::string_view::npos && reader && reader->lineCut()) {
    // The key goes on past the first part: the line is read whole.
    whole.assign(line);
    reader->TakeRest(whole);
    line = whole;
    eq = line.find('=');
  }
  if (eq == std::string_view::npos) return false;
  const std::string key = text::Trim(line.substr(0, eq));
  if (key.empty() || !seen_.insert(text::Upper(key)).second) return false;
  TrimmedEntry entry(out_, key);
  entry.Feed(line.substr(eq + 1));
  if (reader) reader->RestOfLine([&entry](std::string_view piece) { entry.Feed(piece); });
  bool unpadded = false;
  return entry.End(unpadded) && unpadded && key.size() == eq;
}

bool LineCompactor::TakeAll(platform::LineReader& reader) {
  reader.HoldAtMost(platform::kHeldLineBytes);
  bool asItStands = true;
  std::string_view line;
  while (reader.Next(line)) asItStands = Take(line, &reader) && asItStands;
  return asItStands;
}

}  // namespace STATUS
