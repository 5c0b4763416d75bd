/*
 * Runs the wizard on the terminal as a loop that paints the view, reads one input from the Screen
 * and turns it into a Target, which Press hands to the Wizard or to the view's scrolling. The
 * locals are destroyed in reverse order: the warning handler is removed before the screen goes,
 * and the held standard error is given back after it.
 */
#include "app/terminal/run.h"

#include <climits>
#include <string>

#include "app/terminal/keys.h"
#include "app/terminal/screen.h"
#include "app/terminal/terminal_view.h"
#include "app/wizard.h"
#include "pickstep/registry.h"
#include "platform/standard_error.h"

namespace terminal {
namespace {

// For as long as it lives, the registry's warnings become message boxes on the screen; its
// destructor clears the handler so that no warning reaches a screen already gone.
struct WarningOnPage {
  explicit WarningOnPage(Screen& screen) {
    pickstep::SetWarningHandler([&screen](const std::string& title, const std::string& text) {
      screen.ShowMessage(title, text);
    });
  }
  ~WarningOnPage() { pickstep::SetWarningHandler({}); }
};

// Lines the wheel scrolls a notch.
constexpr int kWheelLines = 3;

// Only the four scroll kinds move the view; any other kind is ignored.
void Scroll(TerminalView& view, Target::Kind kind) {
  switch (kind) {
    case Target::Kind::kPageUp:
      view.ScrollPage(-1);
      break;
    case Target::Kind::kPageDown:
      view.ScrollPage(1);
      break;
    case Target::Kind::kTop:
      view.ScrollTo(0);
      break;
    case Target::Kind::kEnd:
      view.ScrollTo(INT_MAX / 2);  // the layout stops it at the last line
      break;
    default:
      break;
  }
}

void Press(TerminalView& view, const Target& target) {
  switch (target.kind) {
    case Target::Kind::kNone:
      break;
    case Target::Kind::kOption:
      // A key or click naming an option out of range or hidden does nothing.
      if (target.option < 0 || target.option >= kOptionCount ||
          !view.options[target.option].visible)
        break;
      view.SetOptionSelected(target.option);
      // Asked for before OptionClicked, so that the next Paint scrolls the chosen option into
      // view.
      view.ShowChosen();
      Wizard::OptionClicked(view, target.option);
      break;
    case Target::Kind::kDefaults:
      view.ShowChosen();
      if (view.defaultsVisible) Wizard::DefaultsClicked(view);
      break;
    case Target::Kind::kBack:
      if (view.backEnabled) Wizard::BackClicked(view);
      break;
    case Target::Kind::kNext:
      Wizard::NextClicked(view);
      break;
    case Target::Kind::kExit:
      Wizard::ExitClicked(view);
      break;
    default:
      Scroll(view, target.kind);
      break;
  }
}

}  // namespace

int RunWizard() {
  // Given back after the screen, so that what was held lands below the
  // terminal's own content again.
  platform::HeldStandardError held;
  Screen screen;
  WarningOnPage warning(screen);
  TerminalView view(screen);
  Wizard::Load(view);
  while (!view.closed) {
    view.Paint();
    const Input input = screen.Read();
    switch (input.kind) {
      // Nothing to do here: the loop's next Paint lays the page out for the new size.
      case Input::Kind::kResize:
        break;
      case Input::Kind::kInterrupt:
        Wizard::ExitClicked(view);
        break;
      case Input::Kind::kClick:
        Press(view, view.TargetAt(input.row, input.column));
        break;
      case Input::Kind::kKey:
        Press(view, TargetForKey(view, input.key));
        break;
      case Input::Kind::kWheel:
        // A notch up gives -1 × 3 = -3 lines; the layout keeps first within the page.
        view.ScrollBy(input.key * kWheelLines);
        break;
    }
  }
  return Wizard::ExitStatus();
}

}  // namespace terminal
