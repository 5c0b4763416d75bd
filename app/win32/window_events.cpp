// The window's messages: its buttons and options, its keys, its close box,
// a move to a monitor of another DPI, and the loop that carries them.
#include "app/win32/layout.h"
#include "app/win32/window.h"
#include "app/wizard.h"

namespace win32 {

namespace {

bool Shown(HWND control) {
  return (GetWindowLongPtrW(control, GWL_STYLE) & WS_VISIBLE) != 0;
}

bool Usable(HWND control) {
  return Shown(control) && IsWindowEnabled(control);
}

// A high-contrast scheme keeps its own colours, the failure's too.
bool HighContrast() {
  HIGHCONTRASTW contrast{};
  contrast.cbSize = sizeof contrast;
  return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0) &&
         (contrast.dwFlags & HCF_HIGHCONTRASTON);
}

bool Plain() {
  for (int key : {VK_SHIFT, VK_CONTROL, VK_MENU})
    if (GetKeyState(key) < 0) return false;
  return true;
}

// -1 for the arrows that go to the previous option, +1 for the next, 0 for
// other keys.
int ArrowStep(WPARAM key) {
  if (key == VK_UP || key == VK_LEFT) return -1;
  if (key == VK_DOWN || key == VK_RIGHT) return 1;
  return 0;
}

}  // namespace

LRESULT CALLBACK Window::Procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<Window*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
    self->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  return self ? self->Handle(message, w, l) : DefWindowProcW(window, message, w, l);
}

LRESULT Window::Handle(UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(w) == BN_CLICKED) OnCommand(LOWORD(w));
      return 0;
    case WM_DRAWITEM:
      if (w != kPicture) break;
      PaintPicture(*reinterpret_cast<const DRAWITEMSTRUCT*>(l));
      return TRUE;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      auto dc = reinterpret_cast<HDC>(w);
      SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      if (reinterpret_cast<HWND>(l) == failure_ && !HighContrast())
        SetTextColor(dc, RGB(0x8B, 0, 0));
      return reinterpret_cast<LRESULT>(face_);
    }
    case WM_DPICHANGED: {
      const RECT& suggested = *reinterpret_cast<const RECT*>(l);
      LayOut(HIWORD(w));
      SetWindowPos(window_, nullptr, suggested.left, suggested.top, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_CLOSE:
      OnClose();
      return 0;
    case WM_ENDSESSION:
      // The user logs off: the registry must not say the wizard still runs.
      if (w) OnClose();
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_, message, w, l);
}

void Window::OnCommand(int id) {
  if (unloaded_) return;  // the wizard has closed: no handler runs any more
  if (id >= kOption0 && id < kOption0 + kOptionCount) {
    SetOptionSelected(id - kOption0);
    Wizard::OptionClicked(*this, id - kOption0);
    return;
  }
  const HWND button = GetDlgItem(window_, id);
  if (!button || !Usable(button)) return;
  if (id == kDefaults) Wizard::DefaultsClicked(*this);
  if (id == kBack) Wizard::BackClicked(*this);
  if (id == kNext) Wizard::NextClicked(*this);
  if (id == kExit) Wizard::ExitClicked(*this);
}

void Window::OnClose() {
  if (!unloaded_) {
    unloaded_ = true;
    Wizard::Unloading();
  }
  ShowWindow(window_, SW_HIDE);
  PostQuitMessage(0);
}

bool Window::TakeKey(const MSG& message) {
  if (message.message != WM_KEYDOWN || !Plain()) return false;
  if (message.hwnd != window_ && !IsChild(window_, message.hwnd)) return false;
  if (message.wParam == VK_RETURN) {
    // Another button with the focus takes Enter itself, as in a dialog.
    const HWND focus = GetFocus();
    const bool onButton = focus == defaults_ || focus == back_ || focus == exit_;
    OnCommand(onButton ? GetDlgCtrlID(focus) : kNext);
    return true;
  }
  if (message.wParam == VK_ESCAPE) {
    OnCommand(kExit);
    return true;
  }
  const int step = ArrowStep(message.wParam);
  if (step == 0) return false;
  ChooseNeighbour(step);
  return true;
}

void Window::RunMessageLoop() {
  // A window started minimised was not shown by the start-up: it is now.
  if (!unloaded_ && !IsWindowVisible(window_)) ShowWindow(window_, SW_SHOWMINNOACTIVE);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (TakeKey(message) || IsDialogMessageW(window_, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void Window::PumpPending() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));  // for the loop that follows
      return;
    }
    if (TakeKey(message) || IsDialogMessageW(window_, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

int Window::SelectedVisibleOption() const {
  int chosen = -1;
  for (int k = 0; k < kOptionCount; ++k)
    if (IsOptionSelected(k) && Shown(options_[k])) chosen = k;
  return chosen;
}

void Window::ChooseNeighbour(int step) {
  const int chosen = SelectedVisibleOption();
  int k = chosen >= 0 ? chosen + step : step > 0 ? 0 : kOptionCount - 1;
  for (; k >= 0 && k < kOptionCount; k += step) {
    if (!Shown(options_[k])) continue;
    OnCommand(kOption0 + k);  // selects it and writes its effect, as a click
    // Selected first: a focused option that is not selected would select itself.
    if (!unloaded_) SetFocus(options_[k]);
    return;
  }
}

HWND Window::OptionTabStop() const {
  const int chosen = SelectedVisibleOption();
  return chosen >= 0 ? options_[chosen] : nullptr;
}

void Window::UpdateOptionTabStop() {
  // Only the selected option is a tab stop: Tab onto another would select it.
  const HWND stop = OptionTabStop();
  for (HWND option : options_) {
    const LONG_PTR style = GetWindowLongPtrW(option, GWL_STYLE);
    SetWindowLongPtrW(option, GWL_STYLE,
                      option == stop ? style | WS_TABSTOP : style & ~LONG_PTR{WS_TABSTOP});
  }
}

}  // namespace win32
