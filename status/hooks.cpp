#include "status/hooks.h"

#include <iostream>

#include "platform/codepage.h"
#include "status/state.h"

namespace STATUS {
namespace {

// Line ends of the system's texts are CR LF; a terminal wants LF alone.
std::string ForTerminal(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return platform::AnsiToUtf8(out);
}

}  // namespace

void SetWarningHandler(WarningHandler handler) {
  state().warningHandler = std::move(handler);
}

void ShowWarning(const std::string& title, const std::string& text) {
  if (state().warningHandler) {
    state().warningHandler(title, text);
    return;
  }
  std::cerr << ForTerminal(title) << ": " << ForTerminal(text) << std::endl;
}

void SetEventYieldHandler(EventYieldHandler handler) {
  state().yieldHandler = std::move(handler);
}

void YieldToEvents() {
  if (state().yieldHandler) state().yieldHandler();
}

}  // namespace STATUS
