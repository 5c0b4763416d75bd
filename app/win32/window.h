// The wizard's only window on Windows: a fixed-size page with a picture, a
// heading, a text, five options and the buttons Set defaults, Back, Next and
// Exit, made of the system's own controls. The step engine drives it through
// WizardView; its buttons call the engine. It works from the keyboard as a
// dialog does: each page starts with the focus on its selected option, the
// options are one tab stop, the arrow keys choose among them wherever the
// focus is, Enter presses Next (or the focused button), Escape presses Exit,
// Alt with a button's underlined letter presses it, and every control has a
// name and a description for screen readers. It keeps its size in inches on
// every monitor, laid out again when it moves to one of another DPI.
#pragma once

#include <windows.h>

#include <array>
#include <memory>
#include <string>

#include "app/win32/accessible.h"
#include "app/wizard_view.h"

namespace win32 {

class Window : public WizardView {
 public:
  explicit Window(HINSTANCE instance);
  ~Window() override;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  HWND handle() const { return window_; }
  // False when Windows would not make the window or one of its controls
  // (Wine without a display makes the window but none of its controls).
  bool IsMade() const;
  // True once the wizard has unloaded (by the engine or by the close box).
  bool IsUnloaded() const { return unloaded_; }
  // Runs until the wizard closes.
  void RunMessageLoop();
  // Lets the messages that are waiting through once.
  void PumpPending();

  void SetCaption(const std::string& caption) override;
  bool IsMinimised() const override;
  void ShowAndPaint() override;
  void SetPhase(const std::string& caption) override;
  void SetText(const std::string& caption) override;
  std::string NextCaption() const override;
  void SetNextCaption(const std::string& caption) override;
  void SetBackEnabled(bool enabled) override;
  void SetDefaultsVisible(bool visible) override;
  std::string DefaultsTag() const override;
  void SetDefaultsTag(const std::string& tag) override;
  void SetOptionCaption(int index, const std::string& caption) override;
  void SetOptionVisible(int index, bool visible) override;
  void SetOptionSelected(int index) override;
  bool IsOptionSelected(int index) const override;
  void ShowFailure(const std::string& text) override;
  void PageShown() override;
  void Close() override;

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l);
  LRESULT Handle(UINT message, WPARAM w, LPARAM l);
  // The controls, made in reading order, which is also the tab order.
  void MakeControls();
  void NameControls();
  HWND MakeControl(const wchar_t* kind, const std::wstring& text, DWORD style, int id);
  // Places, fonts, the picture and the window's size for dpi.
  void LayOut(UINT dpi);
  // The icons at dpi, and the window's outer size for its client area.
  void LayOutFrame(UINT dpi);
  void MakeFonts(UINT dpi);
  void FitOption(int index);
  void MakeTips();
  void PaintPicture(const DRAWITEMSTRUCT& item) const;

  void OnCommand(int id);
  void OnClose();
  // Enter, Escape and the arrows, before the dialog manager sees them;
  // true when the key was taken.
  bool TakeKey(const MSG& message);
  void ChooseNeighbour(int step);
  int SelectedVisibleOption() const;
  HWND OptionTabStop() const;
  void UpdateOptionTabStop();
  void SetButtonCaption(HWND button, const std::wstring& caption);

  HINSTANCE instance_;
  HWND window_ = nullptr;
  HWND picture_ = nullptr;
  HWND phase_ = nullptr;
  HWND text_ = nullptr;
  HWND failure_ = nullptr;
  std::array<HWND, kOptionCount> options_{};
  HWND defaults_ = nullptr;
  HWND back_ = nullptr;
  HWND next_ = nullptr;
  HWND exit_ = nullptr;
  HWND tips_ = nullptr;  // an option's whole caption where the page cuts it

  std::string nextCaption_ = "Next >>";  // as the engine set it
  std::string defaultsTag_;
  std::array<std::wstring, kOptionCount> optionCaptions_;
  UINT dpi_ = USER_DEFAULT_SCREEN_DPI;
  HFONT font_ = nullptr;
  HFONT headingFont_ = nullptr;
  HICON pictureIcon_ = nullptr;
  HICON bigIcon_ = nullptr;
  HICON smallIcon_ = nullptr;
  HBRUSH face_ = nullptr;
  bool unloaded_ = false;
  std::unique_ptr<AccessibleNames> names_;
};

}  // namespace win32
