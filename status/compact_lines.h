// The compaction of the STATUS databank's lines, one line at a time: each key
// is kept once, with its first line's value, key and value trimmed; lines
// without a key or with an empty first value go. Only the keys met so far
// are held. A long value is streamed from the line reader to the output and
// never held, so a registry with a line of any length compacts in bounded
// memory.
#pragma once

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <string_view>

namespace platform {
class LineReader;
}

namespace STATUS {

class LineCompactor {
 public:
  // Receives the compact content in pieces, in order.
  using Sink = std::function<void(std::string_view)>;

  explicit LineCompactor(Sink out) : out_(std::move(out)) {}

  // Gives the compact form of line, with CR LF, to the sink, or nothing when
  // the line goes. line is whole, or the first part of a line that reader
  // cut, whose rest is then read from reader. Returns whether the compact
  // form of the line is the line as it stands.
  bool Take(std::string_view line, platform::LineReader* reader);
  // Takes every line of reader; whether each stands as it is.
  bool TakeAll(platform::LineReader& reader);

 private:
  Sink out_;
  std::set<std::string> seen_;  // the keys kept or hidden, in capitals
};

}  // namespace STATUS
