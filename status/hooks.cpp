/*
 * ShowWarning and YieldToEvents each call the handler kept in the module state when one is set,
 * and otherwise fall back. The warning is flattened to one line and kept through platform::Warn,
 * and the yield does nothing.
 */
#include "status/hooks.h"

#include "platform/warnings.h"
#include "status/state.h"

namespace STATUS {
namespace {

// A kept warning is one line: the text's paragraphs joined by a space.
std::string OnOneLine(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') {
      out += text[i];
    } else if (!out.empty() && out.back() != ' ') {
      out += ' ';
    }
  }
  return out;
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
  platform::Warn(OnOneLine(title) + ": " + OnOneLine(text));
}

void SetEventYieldHandler(EventYieldHandler handler) {
  state().yieldHandler = std::move(handler);
}

void YieldToEvents() {
  if (state().yieldHandler) state().yieldHandler();
}

}  // namespace STATUS
