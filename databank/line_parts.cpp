#include "databank/line_parts.h"

#include <algorithm>

#include "databank/text.h"
#include "platform/block_sizes.h"
#include "platform/line_reader.h"

namespace Data {

void ValueContains::Start() {
  found_ = false;
  tail_.clear();
}

void ValueContains::Feed(std::string_view piece) {
  if (found_ || piece.empty()) return;
  if (text_.empty()) {
    found_ = true;
    return;
  }
  // The text may begin in the last piece's tail and end in this one.
  const size_t keep = text_.size() - 1;
  if (!tail_.empty()) {
    tail_.append(piece.substr(0, std::min(piece.size(), keep)));
    found_ = text::ContainsIgnoringCase(tail_, text_);
  }
  if (found_ || (found_ = text::ContainsIgnoringCase(piece, text_))) return;
  if (piece.size() >= keep) {
    tail_.assign(piece.substr(piece.size() - keep));
    return;
  }
  // A piece shorter than the text: it was appended whole to the tail above.
  if (tail_.empty()) tail_.assign(piece);
  if (tail_.size() > keep) tail_.erase(0, tail_.size() - keep);
}

ValueEquals::ValueEquals(std::string_view text) : text_(text::TrimView(text)) {}

void ValueEquals::Start() {
  matched_ = 0;
  begun_ = false;
  failed_ = false;
}

void ValueEquals::Feed(std::string_view piece) {
  while (!failed_ && !piece.empty()) {
    if (!begun_) {
      const size_t at = piece.find_first_not_of(' ');
      if (at == std::string_view::npos) return;
      begun_ = true;
      piece.remove_prefix(at);
      continue;
    }
    if (matched_ < text_.size()) {
      const size_t n = std::min(piece.size(), text_.size() - matched_);
      failed_ = !text::EqualsIgnoringCase(piece.substr(0, n), text_.substr(matched_, n));
      matched_ += n;
      piece.remove_prefix(n);
      continue;
    }
    // The trimmed text ends in a byte other than a space: only spaces follow.
    failed_ = piece.find_first_not_of(' ') != std::string_view::npos;
    return;
  }
}

namespace {

// The rest of a line whose first part held no "=": the key part goes on
// into the rest, and is held, as it may be the answer.
void ScanKeyPastHead(platform::LineReader& reader, std::string& key,
                     const std::function<bool(std::string_view)>& keyTest, ValueTest& value,
                     const std::function<void(std::string_view)>& matched) {
  bool split = false;
  bool accepted = false;
  reader.RestOfLine([&](std::string_view piece) {
    if (split) {
      if (accepted) value.Feed(piece);
      return;
    }
    const size_t eq = piece.find('=');
    key.append(piece.substr(0, eq));
    if (eq == std::string_view::npos) return;
    split = true;
    accepted = keyTest(key);
    if (!accepted) return;
    value.Start();
    value.Feed(piece.substr(eq + 1));
  });
  if (accepted && value.Passed()) matched(key);
}

}  // namespace

void ScanLineParts(platform::LineReader& reader,
                   const std::function<bool(std::string_view)>& keyTest, ValueTest& value,
                   const std::function<void(std::string_view)>& matched) {
  reader.HoldAtMost(platform::kHeldLineBytes);
  std::string key;
  std::string_view line;
  while (reader.Next(line)) {
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      if (!reader.lineCut()) continue;
      key.assign(line);
      ScanKeyPastHead(reader, key, keyTest, value, matched);
      continue;
    }
    // Passed over unread by the next call when rejected.
    if (!keyTest(line.substr(0, eq))) continue;
    value.Start();
    value.Feed(line.substr(eq + 1));
    if (!reader.lineCut()) {
      if (value.Passed()) matched(line.substr(0, eq));
      continue;
    }
    // The first part is the reader's own; the rest does not touch it.
    reader.RestOfLine([&value](std::string_view piece) { value.Feed(piece); });
    if (value.Passed()) matched(line.substr(0, eq));
  }
}

}  // namespace Data
