/*
 * Builds the wizard's window and its controls, and lays them out for a DPI. The constructor
 * registers the class and creates the window with this as the creation parameter, so Procedure
 * sets window_ during WM_NCCREATE. It then makes the controls, names them for screen readers and
 * lays them out. LayOut converts twip rectangles to pixels, makes the fonts and fits the option
 * captions; LayOutFrame then reloads the icons and resizes the window. Both run again when the
 * window reaches a monitor of another DPI. The destructor releases the names first, then the
 * window, the fonts and the icons.
 */
#include "app/win32/window.h"

#include <commctrl.h>

#include "app/win32/captions.h"
#include "app/win32/layout.h"
#include "app/win32/resources.h"

namespace win32 {

namespace {

// Register and CreateWindowExW both use this name, and each Window constructor registers the class
// again.
constexpr wchar_t kClassName[] = L"Pickstep";
// A fixed size: a single-line border, a minimise box and no maximise box.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// The class brush paints the client area in the button-face colour that the controls' backgrounds
// also get, and the class icon is IDI_EMBLEM at its default size.
void Register(HINSTANCE instance, WNDPROC procedure) {
  WNDCLASSEXW kind{};
  kind.cbSize = sizeof kind;
  kind.lpfnWndProc = procedure;
  kind.hInstance = instance;
  kind.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  kind.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  kind.lpszClassName = kClassName;
  kind.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_EMBLEM));
  RegisterClassExW(&kind);
}

// The rectangle is shifted right by left twips. Width and height are converted on their own,
// rather than the far edges, so a control's pixel size does not depend on where it sits.
RECT Place(const Twips& twips, int left, UINT dpi) {
  const int x = Pixels(left + twips.left, dpi);
  const int y = Pixels(twips.top, dpi);
  return RECT{x, y, x + Pixels(twips.width, dpi), y + Pixels(twips.height, dpi)};
}

// The icon is loaded without LR_SHARED, so the caller owns it and must destroy it with
// DestroyIcon.
HICON EmblemIcon(HINSTANCE instance, int size) {
  return static_cast<HICON>(
      LoadImageW(instance, MAKEINTRESOURCEW(IDI_EMBLEM), IMAGE_ICON, size, size, 0));
}

}  // namespace

// names_ must exist before MakeControls, because SetButtonCaption and FitOption name controls
// through it. MakeControls needs window_ as the parent, so it runs after CreateWindowExW.
Window::Window(HINSTANCE instance) : instance_(instance) {
  Register(instance, &Window::Procedure);
  face_ = GetSysColorBrush(COLOR_BTNFACE);
  names_ = std::make_unique<AccessibleNames>();
  // The window starts at a default size; LayOutFrame later gives it its real size for the DPI.
  CreateWindowExW(0, kClassName, L"TALV Project", kStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                  CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, this);
  MakeControls();
  NameControls();
  LayOut(GetDpiForWindow(window_));
}

Window::~Window() {
  names_.reset();  // before the controls go
  if (window_) DestroyWindow(window_);
  // The controls hold font_ through WM_SETFONT, so the fonts are deleted only after DestroyWindow
  // has removed them.
  for (HGDIOBJ object : {static_cast<HGDIOBJ>(font_), static_cast<HGDIOBJ>(headingFont_)})
    if (object) DeleteObject(object);
  for (HICON icon : {pictureIcon_, bigIcon_, smallIcon_})
    if (icon) DestroyIcon(icon);
}

// Checks every handle, including each option.
bool Window::IsMade() const {
  for (HWND control : {window_, picture_, phase_, text_, failure_, defaults_, back_, next_, exit_})
    if (!control) return false;
  for (HWND option : options_)
    if (!option) return false;
  return true;
}

// Every control starts at zero size; LayOut places it. The id is passed in place of a menu handle,
// and it is what WM_COMMAND and GetDlgItem report.
HWND Window::MakeControl(const wchar_t* kind, const std::wstring& text, DWORD style, int id) {
  return CreateWindowExW(0, kind, text.c_str(), WS_CHILD | style, 0, 0, 0, 0, window_,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_, nullptr);
}

void Window::MakeControls() {
  constexpr DWORD kLabel = WS_VISIBLE | SS_LEFT | SS_NOPREFIX;
  constexpr DWORD kButton = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
  // The picture's text is what a screen reader says; it is drawn as the emblem.
  picture_ = MakeControl(L"STATIC", L"Pickstep emblem", WS_VISIBLE | SS_OWNERDRAW, kPicture);
  phase_ = MakeControl(L"STATIC", L"Phase 1:", kLabel, kPhase);
  text_ = MakeControl(L"STATIC", L"The text", kLabel, kText);
  for (int k = 0; k < kOptionCount; ++k)
    options_[k] = MakeControl(L"BUTTON", L"Option",
                              WS_VISIBLE | BS_RADIOBUTTON | (k == 0 ? WS_GROUP : 0), kOption0 + k);
  // optionCaptions_ keeps each whole caption, while the control may show a shortened form.
  for (int k = 0; k < kOptionCount; ++k) optionCaptions_[k] = L"Option";
  defaults_ = MakeControl(L"BUTTON", L"", kButton | WS_GROUP, kDefaults);
  // Without WS_VISIBLE the failure stays hidden until ShowFailure gives it text.
  failure_ = MakeControl(L"STATIC", L"", SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS, kFailure);
  back_ = MakeControl(L"BUTTON", L"", kButton, kBack);
  next_ = MakeControl(L"BUTTON", L"", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, kNext);
  exit_ = MakeControl(L"BUTTON", L"", kButton, kExit);
  SetButtonCaption(defaults_, L"Set defaults");
  SetButtonCaption(back_, L"<< Back");
  SetButtonCaption(next_, L"Next >>");
  SetButtonCaption(exit_, L"Exit");
  // Checks the first option and makes it the options' only tab stop.
  SetOptionSelected(0);
  // Runs last because each option must already exist to be added as a tool.
  MakeTips();
}

// Each option is added as a tool by its handle with TTF_SUBCLASS, so the tooltip watches the
// option's mouse itself. The text starts empty, and FitOption sets it.
void Window::MakeTips() {
  tips_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX, 0, 0, 0,
                          0, window_, nullptr, instance_, nullptr);
  for (HWND option : options_) {
    TOOLINFOW tip{};
    tip.cbSize = sizeof tip;
    tip.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tip.hwnd = window_;
    tip.uId = reinterpret_cast<UINT_PTR>(option);
    tip.lpszText = const_cast<wchar_t*>(L"");
    SendMessageW(tips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tip));
  }
}

void Window::NameControls() {
  names_->Describe(window_,
                   L"A wizard that writes one setting per page; each choice is saved "
                   L"at once");
  names_->Describe(picture_, L"A staircase climbing to a flag");
  names_->Describe(phase_, L"Page heading");
  names_->Describe(text_, L"Page text");
  names_->Describe(failure_, L"A choice that was not saved");
  for (int k = 0; k < kOptionCount; ++k)
    names_->Describe(options_[k], L"Option " + std::wstring(1, static_cast<wchar_t>(L'A' + k)) +
                                      L" of this page; the arrow keys move between the options");
  names_->Describe(defaults_, L"Selects this page's default option");
  names_->Describe(back_, L"Goes back one page");
  names_->Describe(next_, L"Goes on to the next page; on the last page it closes the wizard");
  names_->Describe(exit_, L"Closes the wizard; the choices made so far stay saved");
}

void Window::MakeFonts(UINT dpi) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (!SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi)) {
    metrics.lfMessageFont = LOGFONTW{};
    // The fallback is 9-point Segoe UI; at 96 dpi, MulDiv(9, 96, 72) is 12, and the negative
    // height asks for a 12-pixel character height.
    metrics.lfMessageFont.lfHeight = -MulDiv(9, static_cast<int>(dpi), 72);
    wcscpy(metrics.lfMessageFont.lfFaceName, L"Segoe UI");
  }
  // The old fonts are deleted before new ones replace them. LayOut gives every control the new
  // fonts right after this call.
  for (HFONT font : {font_, headingFont_})
    if (font) DeleteObject(font);
  font_ = CreateFontIndirectW(&metrics.lfMessageFont);
  // The heading uses the same face as the message font, in bold.
  metrics.lfMessageFont.lfWeight = FW_BOLD;
  headingFont_ = CreateFontIndirectW(&metrics.lfMessageFont);
}

void Window::LayOut(UINT dpi) {
  // dpi_ is stored first because FitOption reads it.
  dpi_ = dpi;
  MakeFonts(dpi);
  // The picture sits at the left edge, and every other control is shifted right by kFrameLeft.
  const RECT picture = Place(kPictureTwips, 0, dpi);
  MoveWindow(picture_, picture.left, picture.top, picture.right - picture.left,
             picture.bottom - picture.top, FALSE);
  struct Placed {
    HWND control;
    Twips twips;
  };
  const Placed column[] = {
      {phase_, kPhaseTwips},         {text_, kTextTwips},           {failure_, kFailureTwips},
      {defaults_, kDefaultsTwips},   {back_, kBackTwips},           {next_, kNextTwips},
      {exit_, kExitTwips},           {options_[0], OptionTwips(0)}, {options_[1], OptionTwips(1)},
      {options_[2], OptionTwips(2)}, {options_[3], OptionTwips(3)}, {options_[4], OptionTwips(4)}};
  for (const Placed& placed : column) {
    const RECT r = Place(placed.twips, kFrameLeft, dpi);
    MoveWindow(placed.control, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
    SendMessageW(placed.control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  }
  // The loop gave phase_ the body font, so this second message replaces it with the bold heading
  // font.
  SendMessageW(phase_, WM_SETFONT, reinterpret_cast<WPARAM>(headingFont_), FALSE);
  // Fitting comes after the moves and the fonts, because it measures each option's new width with
  // font_.
  for (int k = 0; k < kOptionCount; ++k) FitOption(k);
  LayOutFrame(dpi);
}

void Window::LayOutFrame(UINT dpi) {
  for (HICON icon : {pictureIcon_, bigIcon_, smallIcon_})
    if (icon) DestroyIcon(icon);
  // The picture's icon is loaded at the picture's own pixel width, so PaintPicture draws it
  // without scaling.
  pictureIcon_ = EmblemIcon(instance_, Pixels(kPictureTwips.width, dpi));
  bigIcon_ = EmblemIcon(instance_, GetSystemMetricsForDpi(SM_CXICON, dpi));
  smallIcon_ = EmblemIcon(instance_, GetSystemMetricsForDpi(SM_CXSMICON, dpi));
  SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_));
  SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));
  // The client area is a square of kClientTwips on each side; AdjustWindowRectExForDpi adds the
  // caption and borders for kStyle at this DPI, with no menu.
  RECT outer{0, 0, Pixels(kClientTwips, dpi), Pixels(kClientTwips, dpi)};
  AdjustWindowRectExForDpi(&outer, kStyle, FALSE, 0, dpi);
  // SWP_NOMOVE keeps the position; on a DPI change, the WM_DPICHANGED handler moves the window
  // afterwards.
  SetWindowPos(window_, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(window_, nullptr, TRUE);
}

void Window::FitOption(int index) {
  RECT box{};
  GetClientRect(options_[index], &box);
  // The round indicator and the gap after it, and room for the focus frame.
  const int indicator = GetSystemMetricsForDpi(SM_CXMENUCHECK, dpi_) + Pixels(120, dpi_);
  const std::wstring& caption = optionCaptions_[index];
  // The client rectangle's left is 0, so box.right is the width the caption may use after the
  // indicator.
  const Fitted fitted = FittedCaption(options_[index], font_, caption, box.right - indicator);
  SetWindowTextW(options_[index], fitted.shown.c_str());
  // The spoken name is always the whole caption, even when the shown text is cut.
  names_->Name(options_[index], caption);
  // The tooltip window may not exist, for example when Windows made no controls.
  if (!tips_) return;
  // The whole caption as a tip where the page cuts it; an empty tip shows none.
  std::wstring tipText = fitted.cut ? caption : L"";
  TOOLINFOW tip{};
  tip.cbSize = sizeof tip;
  tip.hwnd = window_;
  tip.uId = reinterpret_cast<UINT_PTR>(options_[index]);
  // tipText lives until SendMessageW returns, and the message is handled before that.
  tip.lpszText = tipText.data();
  SendMessageW(tips_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tip));
}

void Window::PaintPicture(const DRAWITEMSTRUCT& item) const {
  // The background is filled first, so the transparent parts of the icon show the button face.
  FillRect(item.hDC, &item.rcItem, face_);
  DrawIconEx(item.hDC, item.rcItem.left, item.rcItem.top, pictureIcon_,
             item.rcItem.right - item.rcItem.left, item.rcItem.bottom - item.rcItem.top, 0, nullptr,
             DI_NORMAL);
}

void Window::SetButtonCaption(HWND button, const std::wstring& caption) {
  // The shown text carries WithAccessKey's marking, and the screen-reader name comes from
  // SpokenCaption of the same caption.
  SetWindowTextW(button, WithAccessKey(caption).c_str());
  names_->Name(button, SpokenCaption(caption));
}

}  // namespace win32
