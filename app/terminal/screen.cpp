#include "app/terminal/screen.h"

#include <curses.h>
#include <langinfo.h>
#include <signal.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <stdexcept>

#include "pickstep/program.h"
#include "pickstep/text.h"

namespace terminal {
namespace {

// How long Read waits for a key before it looks for a signal again.
constexpr int kReadTimeoutMs = 200;
// ncurses waits this long after Escape for the rest of a key's sequence;
// its default of a second makes Escape feel dead.
constexpr int kEscapeDelayMs = 25;
constexpr int kMessageWidth = 60;
// The wheel reaches ncurses as presses of buttons 4 and 5.
constexpr mmask_t kWheelUp = BUTTON4_PRESSED;
constexpr mmask_t kWheelDown = BUTTON5_PRESSED;

volatile sig_atomic_t interrupted = 0;

extern "C" void OnSignal(int) {
  interrupted = 1;
}

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previous_actions[std::size(kSignals)];

// The first signal asks the wizard to exit as Exit does; the handler then
// resets itself, so a second one ends a program that is busy elsewhere.
void CatchSignals() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < std::size(kSignals); ++i)
    sigaction(kSignals[i], &action, &previous_actions[i]);
}

void ReleaseSignals() {
  for (size_t i = 0; i < std::size(kSignals); ++i)
    sigaction(kSignals[i], &previous_actions[i], nullptr);
}

enum ColourPair : short {
  kCaptionPair = 1,
  kHeadingPair,
  kChosenPair,
  kDefaultButtonPair,
  kFailurePair
};

attr_t AttributesOf(Style style, bool colours) {
  switch (style) {
    case Style::kCaption:
      return colours ? COLOR_PAIR(kCaptionPair) | A_BOLD : A_REVERSE;
    case Style::kHeading:
      return A_BOLD | (colours ? COLOR_PAIR(kHeadingPair) : 0);
    case Style::kChosenOption:
      return A_BOLD | (colours ? COLOR_PAIR(kChosenPair) : 0);
    case Style::kDefaultButton:
      return A_BOLD | (colours ? COLOR_PAIR(kDefaultButtonPair) : 0);
    case Style::kFailure:
      return A_BOLD | (colours ? COLOR_PAIR(kFailurePair) : A_REVERSE);
    case Style::kDisabledButton:
    case Style::kHint:
      return A_DIM;
    case Style::kText:
    case Style::kOption:
    case Style::kButton:
      break;
  }
  return A_NORMAL;
}

bool utf8_terminal = false;

// A page text (code page, printable) as the terminal's locale wants it.
std::string Shown(std::string_view text) {
  if (utf8_terminal) return pickstep::AnsiToUtf8(text);
  std::string ascii(text);
  for (char& c : ascii)
    if (static_cast<unsigned char>(c) >= 0x80) c = '?';
  return ascii;
}

void Put(WINDOW* window, int row, int column, std::string_view text, attr_t attributes) {
  const int room = getmaxx(window) - column;
  if (row < 0 || row >= getmaxy(window) || room <= 0) return;
  wattrset(window, attributes);  // NOLINT(bugprone-narrowing-conversions): curses's own macro
  mvwaddstr(window, row, column, Shown(text.substr(0, static_cast<size_t>(room))).c_str());
  wattrset(window, A_NORMAL);
}

// The message's paragraphs (its texts end lines with CR LF) each wrapped,
// an empty line kept between them.
std::vector<std::string> WrapParagraphs(std::string_view text, int width) {
  std::vector<std::string> lines;
  for (size_t at = 0; at <= text.size();) {
    size_t end = std::min(text.find('\n', at), text.size());
    std::vector<std::string> wrapped = Wrap(Printable(text.substr(at, end - at)), width);
    if (wrapped.empty()) wrapped.emplace_back();
    lines.insert(lines.end(), wrapped.begin(), wrapped.end());
    at = end + 1;
  }
  return lines;
}

}  // namespace

Screen::Screen() {
  // The character type alone: numbers keep the C locale's form.
  std::setlocale(LC_CTYPE, "");
  utf8_terminal = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  const std::string unusable = "the terminal cannot show the wizard's page (TERM is \"" +
                               pickstep::AnsiToUtf8(pickstep::Environment("TERM")) + "\")";
  session_ = newterm(nullptr, stdout, stdin);
  if (!session_) throw std::runtime_error(unusable);
  // A terminal that cannot place the cursor (dumb, an editor's shell) would
  // show the page as one run of text.
  const char* placeCursor = tigetstr("cup");
  // NOLINTNEXTLINE(performance-no-int-to-ptr): curses answers -1 for a cancelled capability
  if (!placeCursor || placeCursor == reinterpret_cast<char*>(-1)) {
    endwin();
    delscreen(session_);
    throw std::runtime_error(unusable);
  }
  CatchSignals();
  cbreak();
  noecho();
  keypad(stdscr, TRUE);
  curs_set(0);
  wtimeout(stdscr, kReadTimeoutMs);
  if (pickstep::Environment("ESCDELAY").empty()) set_escdelay(kEscapeDelayMs);
  mouseinterval(0);
  mousemask(BUTTON1_PRESSED | BUTTON1_CLICKED | kWheelUp | kWheelDown, nullptr);
  // https://no-color.org: a NO_COLOR that is set and not empty turns colour off.
  colours_ = has_colors() && pickstep::Environment("NO_COLOR").empty();
  if (colours_) {
    start_color();
    use_default_colors();
    init_pair(kCaptionPair, COLOR_WHITE, COLOR_BLUE);
    init_pair(kHeadingPair, COLOR_CYAN, -1);
    init_pair(kChosenPair, COLOR_GREEN, -1);
    init_pair(kDefaultButtonPair, COLOR_YELLOW, -1);
    init_pair(kFailurePair, COLOR_RED, -1);
  }
}

Screen::~Screen() {
  endwin();
  delscreen(session_);
  ReleaseSignals();
  interrupted = 0;
}

int Screen::width() const {
  return getmaxx(stdscr);
}

int Screen::height() const {
  return getmaxy(stdscr);
}

void Screen::Draw(const std::vector<Piece>& pieces) {
  werase(stdscr);
  for (const Piece& piece : pieces)
    Put(stdscr, piece.row, piece.column, piece.text, AttributesOf(piece.style, colours_));
  wrefresh(stdscr);
}

Input Screen::Read() {
  for (;;) {
    if (interrupted) {
      interrupted = 0;
      return {Input::Kind::kInterrupt};
    }
    const int key = wgetch(stdscr);
    if (key == ERR) continue;
    if (key == KEY_RESIZE) return {Input::Kind::kResize};
    if (key != KEY_MOUSE) return {Input::Kind::kKey, key};
    MEVENT event;
    if (getmouse(&event) != OK) continue;
    if (event.bstate & (BUTTON1_PRESSED | BUTTON1_CLICKED))
      return {Input::Kind::kClick, 0, event.y, event.x};
    if (event.bstate & kWheelUp) return {Input::Kind::kWheel, -1};
    if (event.bstate & kWheelDown) return {Input::Kind::kWheel, 1};
  }
}

// A message box drawn in the middle of the screen, with its OK button.
struct MessageBox {
  WINDOW* window = nullptr;
  int top = 0, left = 0, okRow = 0, okColumn = 0;

  // Whether the input closes the box; a resize asks for a new drawing.
  bool ClosedBy(const Input& input) const {
    switch (input.kind) {
      case Input::Kind::kClick:
        return input.row == top + okRow && input.column >= left + okColumn &&
               input.column < left + okColumn + 6;
      case Input::Kind::kKey:
        return input.key == '\n' || input.key == '\r' || input.key == KEY_ENTER ||
               input.key == ' ' || input.key == 27 || input.key == 'q' || input.key == 'Q';
      default:
        return false;
    }
  }
};

bool Screen::DrawMessage(const std::string& title, const std::string& text, MessageBox& shown) {
  const int boxWidth = std::min(kMessageWidth, width() - 2);
  std::vector<std::string> lines = WrapParagraphs(text, boxWidth - 4);
  const int boxHeight = std::min(static_cast<int>(lines.size()) + 5, height());
  if (boxWidth < 12 || boxHeight < 7) return false;
  shown.top = (height() - boxHeight) / 2;
  shown.left = (width() - boxWidth) / 2;
  shown.window = newwin(boxHeight, boxWidth, shown.top, shown.left);
  if (!shown.window) return false;
  WINDOW* box = shown.window;
  werase(box);
  ::box(box, 0, 0);
  Put(box, 0, 2, " " + Printable(title).substr(0, boxWidth - 6) + " ", A_BOLD);
  for (int i = 0; i < static_cast<int>(lines.size()) && i + 2 < boxHeight - 3; ++i)
    Put(box, i + 2, 2, lines[i], A_NORMAL);
  shown.okRow = boxHeight - 2;
  shown.okColumn = (boxWidth - 6) / 2;
  Put(box, shown.okRow, shown.okColumn, "[ OK ]", AttributesOf(Style::kDefaultButton, colours_));
  touchwin(stdscr);
  wnoutrefresh(stdscr);
  wnoutrefresh(box);
  doupdate();
  return true;
}

void Screen::ShowMessage(const std::string& title, const std::string& text) {
  for (;;) {
    MessageBox shown;
    if (!DrawMessage(title, text, shown)) return;
    Input input;
    do {
      input = Read();
      // An interrupt closes the box; the wizard sees it once the box is gone.
      if (input.kind == Input::Kind::kInterrupt) interrupted = 1;
    } while (input.kind != Input::Kind::kResize && input.kind != Input::Kind::kInterrupt &&
             !shown.ClosedBy(input));
    delwin(shown.window);
    if (input.kind != Input::Kind::kResize) {
      touchwin(stdscr);
      wrefresh(stdscr);
      return;
    }
  }
}

}  // namespace terminal
