// talvdb wizard: the step engine without a window, never waiting for input.
#include <map>
#include <stdexcept>

#include "app/declarations.h"
#include "app/headless_view.h"
#include "app/wizard.h"
#include "platform/codepage.h"
#include "platform/host.h"
#include "tools/talvdb/command.h"

namespace talvdb {
namespace {

// A script whose step count cannot be read never shows "Finnish"; a run
// stops after this many pages rather than paging for ever.
constexpr int kMaxPages = 100000;

std::map<int32_t, int> ParseChoices(const Args& a) {
  std::map<int32_t, int> choices;
  for (size_t i = 1; i < a.size(); ++i) {
    size_t eq = a[i].find('=');
    if (eq == std::string::npos || eq + 2 != a[i].size())
      throw UsageError{"a choice is STEP=LETTER, such as 2=B: " + platform::AnsiToUtf8(a[i])};
    int32_t step = ParseInt32(a[i].substr(0, eq), "STEP");
    char letter = a[i][eq + 1];
    if (letter >= 'a' && letter <= 'e') letter = static_cast<char>(letter - 32);
    if (letter < 'A' || letter > 'E')
      throw UsageError{"the letter of a choice is A to E: " + platform::AnsiToUtf8(a[i])};
    choices[step] = letter - 'A';
  }
  return choices;
}

// The page the view shows: heading, text and the visible options.
WizardPage PageOf(const HeadlessView& view) {
  WizardPage page{view.phase, view.text, {}};
  for (int k = 0; k < kOptionCount; ++k) {
    if (!view.options[k].visible) continue;
    page.options.push_back(
        {static_cast<char>('A' + k), view.options[k].caption, view.selected == k});
  }
  return page;
}

Result RunWizard(Args& a) {
  std::map<int32_t, int> choices = ParseChoices(a);
  platform::SetCommandLine(platform::AnsiToUtf8(a[0]));
  HeadlessView view;
  Wizard::Load(view);
  std::vector<WizardPage> pages;
  for (int shown = 0; !view.closed; ++shown) {
    if (shown == kMaxPages) throw std::runtime_error("wizard: the script never reaches its end");
    pages.push_back(PageOf(view));
    auto choice = choices.find(Declarations::state().CurrentStep);
    if (choice != choices.end() && view.options[choice->second].visible) {
      view.SetOptionSelected(choice->second);
      Wizard::OptionClicked(choice->second);
      pages.back().chose = static_cast<char>('A' + choice->second);
    }
    Wizard::NextClicked(view);
  }
  return Result::Pages(std::move(pages));
}

const Registrar kWizardCommands{
    {"wizard", "SCRIPT [STEP=LETTER]...",
     "Runs the wizard without a window: prints each page, chooses the given letters and presses "
     "Next until the wizard closes; with no choices, defaults fill empty properties and present "
     "values stay. In a batch the pages are a list of objects (phase, text, options, chose).",
     1, SIZE_MAX, RunWizard},
};

}  // namespace
}  // namespace talvdb
