/*
 * Turns the engine's captions into what Win32 controls show and what screen readers say. Escaped
 * doubles "&" so that a control reading access keys shows it literally. WithAccessKey adds marks
 * to known button words. SpokenCaption strips arrows. FittedCaption measures a caption in a font
 * and cuts it to a pixel width.
 */
#include "app/win32/captions.h"

#include <array>
#include <utility>

namespace win32 {

namespace {

// For example, "A&B" becomes "A&&B", which the control shows as "A&B".
std::wstring Escaped(const std::wstring& text) {
  std::wstring escaped;
  for (wchar_t c : text) {
    if (c == L'&') escaped += L'&';
    escaped += c;
  }
  return escaped;
}

}  // namespace

// Only an exact match gets a mark; any other caption is just escaped.
std::wstring WithAccessKey(const std::wstring& caption) {
  // Back and Begin share B: Back is disabled on the page that shows Begin.
  static const std::array<std::pair<const wchar_t*, const wchar_t*>, 6> keys{{
      {L"Next >>", L"&Next >>"},
      {L"Begin", L"&Begin"},
      {L"Finnish", L"&Finnish"},
      {L"<< Back", L"<< &Back"},
      {L"Set defaults", L"Set &defaults"},
      {L"Exit", L"E&xit"},
  }};
  for (const auto& [plain, marked] : keys)
    if (caption == plain) return marked;
  return Escaped(caption);
}

std::wstring SpokenCaption(const std::wstring& caption) {
  std::wstring spoken;
  for (size_t i = 0; i < caption.size(); ++i) {
    // Only doubled "<<" or ">>" are dropped: "Next >>" becomes "Next " and then, trimmed, "Next";
    // a single "<" stays.
    const bool arrows = i + 1 < caption.size() && caption[i] == caption[i + 1] &&
                        (caption[i] == L'<' || caption[i] == L'>');
    if (arrows)
      ++i;
    else
      spoken += caption[i];
  }
  const size_t first = spoken.find_first_not_of(L' ');
  const size_t last = spoken.find_last_not_of(L' ');
  // A caption of only spaces or arrows gives an empty string.
  spoken = first == std::wstring::npos ? L"" : spoken.substr(first, last - first + 1);
  return spoken == L"Finnish" ? L"Finish" : spoken;
}

Fitted FittedCaption(HWND control, HFONT font, const std::wstring& caption, int width) {
  // Nothing to measure: the caption comes back escaped and not cut.
  if (caption.empty() || width <= 0) return {Escaped(caption), false};
  HDC dc = GetDC(control);
  HGDIOBJ previous = SelectObject(dc, font);
  // DrawText writes the cut text back into the buffer, which needs room for
  // the ellipsis beyond the caption.
  std::wstring buffer = caption + std::wstring(4, L'\0');
  RECT room{0, 0, width, 1000};
  // DT_CALCRECT measures without drawing, while DT_MODIFYSTRING still writes the ellipsized text
  // into the buffer.
  DrawTextW(dc, buffer.data(), static_cast<int>(caption.size()), &room,
            DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS | DT_MODIFYSTRING | DT_CALCRECT);
  SelectObject(dc, previous);
  ReleaseDC(control, dc);
  // The cut text ends at its terminating null; comparing it with the caption tells whether it was
  // cut.
  buffer.resize(wcslen(buffer.c_str()));
  return {Escaped(buffer), buffer != caption};
}

}  // namespace win32
