// How the engine's captions appear on the controls: the buttons' words with
// their access keys (Alt+N for Next, ...), script texts with any "&" shown
// as itself, an option caption too wide for its place cut with an ellipsis,
// and the words a screen reader says for a button.
#pragma once

#include <windows.h>

#include <string>

namespace win32 {

// The caption with its access key marked ("&Next >>"); captions the window
// does not know get none, and their own "&" is doubled.
std::wstring WithAccessKey(const std::wstring& caption);
// The caption without its arrows drawn as text, and the last page's
// "Finnish" as the word it stands for: what a screen reader says.
std::wstring SpokenCaption(const std::wstring& caption);
// caption as it fits into width pixels in font, cut with an ellipsis when it
// must be, with "&" doubled for a control that reads access keys.
struct Fitted {
  std::wstring shown;
  bool cut = false;
};
Fitted FittedCaption(HWND control, HFONT font, const std::wstring& caption, int width);

}  // namespace win32
