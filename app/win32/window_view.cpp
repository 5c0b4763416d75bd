// What the step engine sets on the window (WizardView).
#include "app/win32/wide.h"
#include "app/win32/window.h"

namespace win32 {

namespace {

// Whoever started the program asked for it minimised (a shortcut's "Run:
// Minimised").
bool StartedMinimised() {
  STARTUPINFOW start{};
  start.cb = sizeof start;
  GetStartupInfoW(&start);
  // wShowWindow counts only when STARTF_USESHOWWINDOW is set; otherwise the starter asked for
  // nothing.
  if (!(start.dwFlags & STARTF_USESHOWWINDOW)) return false;
  const WORD show = start.wShowWindow;
  return show == SW_MINIMIZE || show == SW_SHOWMINIMIZED || show == SW_SHOWMINNOACTIVE ||
         show == SW_FORCEMINIMIZE;
}

}  // namespace

void Window::SetCaption(const std::string& caption) {
  SetWindowTextW(window_, WideOfAnsi(caption).c_str());
}

bool Window::IsMinimised() const {
  // Before its first ShowWindow, the window is hidden rather than iconic, so a start that asked
  // for a minimised window also counts as minimised.
  return IsIconic(window_) || (!IsWindowVisible(window_) && StartedMinimised());
}

void Window::ShowAndPaint() {
  ShowWindow(window_, SW_SHOWNORMAL);
  UpdateWindow(window_);
  // Lets the paint and any other waiting messages through, so the page appears before the engine
  // goes on.
  PumpPending();
}

void Window::SetPhase(const std::string& caption) {
  SetWindowTextW(phase_, WideOfAnsi(caption).c_str());
}

void Window::SetText(const std::string& caption) {
  SetWindowTextW(text_, WideOfAnsi(caption).c_str());
}

std::string Window::NextCaption() const {
  return nextCaption_;
}

void Window::SetNextCaption(const std::string& caption) {
  // The engine's own text is kept, so NextCaption returns it unchanged rather than the wide text
  // with its access-key marking.
  nextCaption_ = caption;
  SetButtonCaption(next_, WideOfAnsi(caption));
}

void Window::SetBackEnabled(bool enabled) {
  EnableWindow(back_, enabled);
}

void Window::SetDefaultsVisible(bool visible) {
  // SW_SHOWNA shows the button without activating it, so the focus stays where it was.
  ShowWindow(defaults_, visible ? SW_SHOWNA : SW_HIDE);
}

std::string Window::DefaultsTag() const {
  return defaultsTag_;
}

void Window::SetDefaultsTag(const std::string& tag) {
  defaultsTag_ = tag;
}

void Window::SetOptionCaption(int index, const std::string& caption) {
  // at() throws for an index outside 0 to kOptionCount - 1.
  optionCaptions_.at(index) = WideOfAnsi(caption);
  FitOption(index);
}

void Window::SetOptionVisible(int index, bool visible) {
  ShowWindow(options_.at(index), visible ? SW_SHOWNA : SW_HIDE);
  // If the selected option is hidden, no option remains a tab stop.
  UpdateOptionTabStop();
}

void Window::SetOptionSelected(int index) {
  for (int k = 0; k < kOptionCount; ++k)
    SendMessageW(options_.at(k), BM_SETCHECK, k == index ? BST_CHECKED : BST_UNCHECKED, 0);
  UpdateOptionTabStop();
}

bool Window::IsOptionSelected(int index) const {
  return SendMessageW(options_.at(index), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Window::ShowFailure(const std::string& text) {
  const std::wstring whole = WideOfAnsi(text);
  SetWindowTextW(failure_, whole.c_str());
  // An empty text also empties the screen-reader name and hides the control.
  names_->Name(failure_, whole);
  ShowWindow(failure_, whole.empty() ? SW_HIDE : SW_SHOWNA);
  // A screen reader says it at once, as it would a message box.
  if (!whole.empty()) NotifyWinEvent(EVENT_SYSTEM_ALERT, failure_, OBJID_CLIENT, CHILDID_SELF);
}

void Window::PageShown() {
  const HWND stop = OptionTabStop();
  // With no visible selected option, the focus goes to Next.
  SetFocus(stop ? stop : next_);
}

void Window::Close() {
  // The engine has unregistered already; the close box must not again.
  unloaded_ = true;
  ShowWindow(window_, SW_HIDE);
  // The quit message ends the GetMessageW loop in RunMessageLoop.
  PostQuitMessage(0);
}

}  // namespace win32
