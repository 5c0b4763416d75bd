#include "app/terminal/page_layout.h"

#include <algorithm>
#include <utility>

namespace terminal {
namespace {

constexpr int kMargin = 1;
constexpr int kOptionIndent = 2;
constexpr int kMarkWidth = 4;  // "(*) "
constexpr int kButtonGap = 2;
constexpr int kHintGap = 3;
// Fewer rows than this for the heading, text and options, and the key hints
// give theirs up.
constexpr int kMinBodyRows = 5;

// The lines that say the scrolled part goes on; a click on one scrolls.
constexpr const char* kMoreAbove = "^ more above: PgUp";
constexpr const char* kMoreBelow = "v more below: PgDn";

const char* const kHints[] = {"Up/Down choose", "Enter next", "Backspace back", "d defaults",
                              "q exit"};

// A line of the page's top part, before it is placed.
struct BodyLine {
  int column = 0;
  std::string text;
  Style style = Style::kText;
  Target target;
};

struct Item {
  std::string text;
  Style style;
  Target target;
};

// Places items left to right with gap columns between them, starting a new
// line where the next one would pass width; returns the lines' pieces with
// rows counted from 0.
std::vector<Piece> Flow(const std::vector<Item>& items, int width, int gap) {
  std::vector<Piece> placed;
  int row = 0, column = 0;
  for (const Item& item : items) {
    std::string text = item.text.substr(0, static_cast<size_t>(width));
    const int length = static_cast<int>(text.size());
    if (column > 0 && column + gap + length > width) {
      ++row;
      column = 0;
    } else if (column > 0) {
      column += gap;
    }
    placed.push_back({row, column, std::move(text), item.style, item.target});
    column += length;
  }
  return placed;
}

int RowsOf(const std::vector<Piece>& flowed) {
  return flowed.empty() ? 0 : flowed.back().row + 1;
}

void Shift(std::vector<Piece>& pieces, int rows, int columns, std::vector<Piece>& out) {
  for (Piece& piece : pieces) {
    piece.row += rows;
    piece.column += columns;
    out.push_back(std::move(piece));
  }
}

// The scrolled part: the step's text, a blank line and the visible options.
// chosen gets the first and last line of the chosen option, or -1.
std::vector<BodyLine> ScrolledOf(const HeadlessView& page, int width, std::pair<int, int>& chosen) {
  std::vector<BodyLine> body;
  for (std::string& line : Wrap(Printable(page.text), width))
    body.push_back({0, std::move(line), Style::kText, {}});
  chosen = {-1, -1};
  bool first = true;
  for (int k = 0; k < kOptionCount; ++k) {
    if (!page.options[k].visible) continue;
    if (first) body.push_back({});
    first = false;
    const bool isChosen = page.selected == k;
    const Style style = isChosen ? Style::kChosenOption : Style::kOption;
    const Target target{Target::Kind::kOption, k};
    std::vector<std::string> lines =
        Wrap(Printable(page.options[k].caption), width - kOptionIndent - kMarkWidth);
    if (lines.empty()) lines.emplace_back();
    if (isChosen) chosen.first = static_cast<int>(body.size());
    for (size_t i = 0; i < lines.size(); ++i) {
      std::string mark = i > 0 ? "    " : isChosen ? "(*) " : "( ) ";
      body.push_back({kOptionIndent, mark + lines[i], style, target});
    }
    if (isChosen) chosen.second = static_cast<int>(body.size()) - 1;
  }
  return body;
}

std::vector<Piece> TooSmall(const HeadlessView& page, int width, int height) {
  std::vector<Piece> pieces;
  if (height < 1 || width < 1) return pieces;
  pieces.push_back({0, 0, Printable(page.caption).substr(0, width), Style::kCaption, {}});
  int row = 2;
  for (std::string& line :
       Wrap("Please make the terminal larger: at least " + std::to_string(kMinWidth) + " by " +
                std::to_string(kMinHeight) + ".",
            width)) {
    if (row >= height) break;
    pieces.push_back({row++, 0, std::move(line), Style::kText, {}});
  }
  return pieces;
}

constexpr int kBodyTop = 2;

// Rows of the top part when the bottom part starts at buttonsTop: above Set
// defaults and a blank row when it shows, otherwise down to a blank row over
// the buttons.
int RoomAbove(int buttonsTop, bool defaults = true) {
  return buttonsTop - (defaults ? 2 + 1 : 1) - kBodyTop;
}

std::vector<Piece> ButtonsOf(const HeadlessView& page, int inner) {
  const bool back = page.backEnabled;
  return Flow(
      {{back ? "[ << Back ]" : "  << Back  ", back ? Style::kButton : Style::kDisabledButton,
        back ? Target{Target::Kind::kBack} : Target{}},
       {"[ " + Printable(page.nextCaption) + " ]", Style::kDefaultButton,
        Target{Target::Kind::kNext}},
       {"[ Exit ]", Style::kButton, Target{Target::Kind::kExit}}},
      inner, kButtonGap);
}

// The bottom part, from the last row up: hints, a blank row, the buttons, a
// blank row and Set defaults. The hints give way on a short terminal.
// Returns the row of the buttons.
int LayOutBottom(const HeadlessView& page, int inner, int height, std::vector<Piece>& pieces) {
  std::vector<Item> hintItems;
  for (const char* hint : kHints) hintItems.push_back({hint, Style::kHint, {}});
  std::vector<Piece> hints = Flow(hintItems, inner, kHintGap);
  std::vector<Piece> buttons = ButtonsOf(page, inner);
  int buttonsTop = height - RowsOf(hints) - 1 - RowsOf(buttons);
  if (RoomAbove(buttonsTop) < kMinBodyRows) {
    hints.clear();
    buttonsTop = height - RowsOf(buttons);
  }
  Shift(hints, buttonsTop + RowsOf(buttons) + 1, kMargin, pieces);
  Shift(buttons, buttonsTop, kMargin, pieces);
  if (page.defaultsVisible)
    pieces.push_back({buttonsTop - 2, kMargin + kOptionIndent, "[ Set defaults ]", Style::kButton,
                      Target{Target::Kind::kDefaults}});
  // A choice not written is said on the row above the buttons, cut to it.
  if (!page.failure.empty())
    pieces.push_back({buttonsTop - 1,
                      kMargin,
                      Printable(page.failure).substr(0, static_cast<size_t>(inner)),
                      Style::kFailure,
                      {}});
  return buttonsTop;
}

// Which lines of the scrolled part show in room rows, and whether a line
// says there is more above or below them. Scroll is kept within the part;
// when asked, it moves just enough to show the chosen option.
struct Shown {
  int first = 0, count = 0;
  bool above = false, below = false;
};

Shown Fit(int lines, int room, std::pair<int, int> chosen, Scroll& scroll) {
  // Too few rows to spare two for the notes: the lines alone.
  const int notes = room >= 3 ? 1 : 0;
  const int maxFirst = std::max(0, lines <= room ? 0 : lines - room + notes);
  int first = scroll.first;
  if (scroll.showChosen && chosen.first >= 0) {
    const int view = std::max(1, room - 2 * notes);
    if (chosen.second >= first + view) first = chosen.second - view + 1;
    if (chosen.first < first) first = chosen.first;
  }
  Shown shown;
  shown.first = std::clamp(first, 0, maxFirst);
  shown.above = notes && shown.first > 0;
  shown.count = room - shown.above;
  shown.below = notes && shown.first + shown.count < lines;
  shown.count = std::min(shown.count - shown.below, lines - shown.first);
  scroll = {shown.first, false, std::max(0, shown.count)};
  return shown;
}

// The top part: the heading, which stays, then the text and options,
// scrolled when they do not fit in room rows.
void LayOutBody(const HeadlessView& page, int inner, int room, Scroll& scroll,
                std::vector<Piece>& pieces) {
  int row = kBodyTop;
  for (std::string& line : Wrap(Printable(page.phase), inner))
    if (row < kBodyTop + room)
      pieces.push_back({row++, kMargin, std::move(line), Style::kHeading, {}});
  std::pair<int, int> chosen;
  std::vector<BodyLine> body = ScrolledOf(page, inner, chosen);
  const Shown shown = Fit(static_cast<int>(body.size()), room - (row - kBodyTop), chosen, scroll);
  if (shown.above)
    pieces.push_back({row++, kMargin, kMoreAbove, Style::kHint, {Target::Kind::kPageUp}});
  for (int i = shown.first; i < shown.first + shown.count; ++i, ++row) {
    BodyLine& line = body[i];
    if (!line.text.empty())
      pieces.push_back({row, kMargin + line.column, std::move(line.text), line.style, line.target});
  }
  if (shown.below)
    pieces.push_back({row, kMargin, kMoreBelow, Style::kHint, {Target::Kind::kPageDown}});
}

}  // namespace

std::vector<Piece> LayOutPage(const HeadlessView& page, int width, int height, Scroll& scroll) {
  if (width < kMinWidth || height < kMinHeight) return TooSmall(page, width, height);
  const int inner = width - 2 * kMargin;
  std::vector<Piece> pieces;
  std::string caption = " " + Printable(page.caption);
  caption.resize(static_cast<size_t>(width), ' ');
  pieces.push_back({0, 0, caption, Style::kCaption, {}});
  const int buttonsTop = LayOutBottom(page, inner, height, pieces);
  LayOutBody(page, inner, std::max(0, RoomAbove(buttonsTop, page.defaultsVisible)), scroll, pieces);
  return pieces;
}

std::vector<Piece> LayOutPage(const HeadlessView& page, int width, int height) {
  Scroll top;
  return LayOutPage(page, width, height, top);
}

Target TargetAt(const std::vector<Piece>& pieces, int row, int column) {
  for (const Piece& piece : pieces)
    if (piece.row == row && column >= piece.column &&
        column < piece.column + static_cast<int>(piece.text.size()))
      return piece.target;
  return {};
}

std::vector<std::string> Wrap(std::string_view text, int width) {
  std::vector<std::string> lines;
  if (width < 1) return lines;
  const size_t limit = static_cast<size_t>(width);
  std::string line;
  size_t at = 0;
  while (at < text.size()) {
    if (text[at] == ' ') {
      ++at;
      continue;
    }
    size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view word = text.substr(at, end - at);
    at = end;
    if (!line.empty() && line.size() + 1 + word.size() <= limit) {
      line += ' ';
      line += word;
      continue;
    }
    if (!line.empty()) lines.push_back(std::move(line));
    line.clear();
    while (word.size() > limit) {
      lines.emplace_back(word.substr(0, limit));
      word.remove_prefix(limit);
    }
    line = word;
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

std::string Printable(std::string_view text) {
  std::string shown(text);
  for (char& c : shown) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F || b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D)
      c = ' ';
  }
  return shown;
}

}  // namespace terminal
