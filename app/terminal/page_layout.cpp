#include "app/terminal/page_layout.h"

#include <algorithm>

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

std::vector<BodyLine> BodyOf(const HeadlessView& page, int width, int& chosenLast) {
  std::vector<BodyLine> body;
  for (std::string& line : Wrap(Printable(page.phase), width))
    body.push_back({0, std::move(line), Style::kHeading, {}});
  for (std::string& line : Wrap(Printable(page.text), width))
    body.push_back({0, std::move(line), Style::kText, {}});
  chosenLast = -1;
  bool first = true;
  for (int k = 0; k < kOptionCount; ++k) {
    if (!page.options[k].visible) continue;
    if (first) body.push_back({});
    first = false;
    const bool chosen = page.selected == k;
    const Style style = chosen ? Style::kChosenOption : Style::kOption;
    const Target target{Target::Kind::kOption, k};
    std::vector<std::string> lines =
        Wrap(Printable(page.options[k].caption), width - kOptionIndent - kMarkWidth);
    if (lines.empty()) lines.emplace_back();
    for (size_t i = 0; i < lines.size(); ++i) {
      std::string mark = i > 0 ? "    " : chosen ? "(*) " : "( ) ";
      body.push_back({kOptionIndent, mark + lines[i], style, target});
    }
    if (chosen) chosenLast = static_cast<int>(body.size()) - 1;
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

// Rows of the top part when the bottom part starts at buttonsTop.
int RoomAbove(int buttonsTop) {
  return buttonsTop - 2 - 1 - kBodyTop;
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
  return buttonsTop;
}

// The top part: heading, text and options, scrolled to show the chosen
// option when they do not fit in room rows.
void LayOutBody(const HeadlessView& page, int inner, int room, std::vector<Piece>& pieces) {
  int chosenLast = -1;
  std::vector<BodyLine> body = BodyOf(page, inner, chosenLast);
  int first = 0;
  if (static_cast<int>(body.size()) > room && chosenLast >= room) first = chosenLast - room + 1;
  for (int i = first; i < static_cast<int>(body.size()) && i - first < room; ++i) {
    BodyLine& line = body[i];
    if (line.text.empty()) continue;
    pieces.push_back({kBodyTop + i - first, kMargin + line.column, std::move(line.text), line.style,
                      line.target});
  }
}

}  // namespace

std::vector<Piece> LayOutPage(const HeadlessView& page, int width, int height) {
  if (width < kMinWidth || height < kMinHeight) return TooSmall(page, width, height);
  const int inner = width - 2 * kMargin;
  std::vector<Piece> pieces;
  std::string caption = " " + Printable(page.caption);
  caption.resize(static_cast<size_t>(width), ' ');
  pieces.push_back({0, 0, caption, Style::kCaption, {}});
  const int buttonsTop = LayOutBottom(page, inner, height, pieces);
  LayOutBody(page, inner, std::max(0, RoomAbove(buttonsTop)), pieces);
  return pieces;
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
