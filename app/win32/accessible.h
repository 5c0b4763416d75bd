// Names and descriptions that a screen reader says for the window's
// controls beyond their captions ("Next" for "Next >>", the whole caption of
// an option cut short on screen), kept by Windows' dynamic annotation.
// Without it (oleacc missing) screen readers read the captions themselves.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct IAccPropServices;

namespace win32 {

class AccessibleNames {
 public:
  AccessibleNames();
  // Takes the annotations away again: they must not outlive the controls.
  ~AccessibleNames();
  AccessibleNames(const AccessibleNames&) = delete;
  AccessibleNames& operator=(const AccessibleNames&) = delete;

  void Name(HWND control, const std::wstring& name);
  void Describe(HWND control, const std::wstring& description);

 private:
  IAccPropServices* services_ = nullptr;
  std::vector<HWND> annotated_;
};

}  // namespace win32
