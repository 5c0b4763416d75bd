// What the step engine needs of a window. The engine knows nothing of the
// toolkit: the Qt window, the headless run of talvdb and the tests each give
// it one of these.
#pragma once

#include <string>

constexpr int kOptionCount = 5;

class WizardView {
 public:
  virtual ~WizardView() = default;

  virtual void SetCaption(const std::string& caption) = 0;
  virtual bool IsMinimised() const = 0;
  // Shows the window and lets the toolkit process pending events once.
  virtual void ShowAndPaint() = 0;

  virtual void SetPhase(const std::string& caption) = 0;
  virtual void SetText(const std::string& caption) = 0;
  virtual std::string NextCaption() const = 0;
  virtual void SetNextCaption(const std::string& caption) = 0;
  virtual void SetBackEnabled(bool enabled) = 0;
  virtual void SetDefaultsVisible(bool visible) = 0;
  virtual std::string DefaultsTag() const = 0;
  virtual void SetDefaultsTag(const std::string& tag) = 0;
  virtual void SetOptionCaption(int index, const std::string& caption) = 0;
  virtual void SetOptionVisible(int index, bool visible) = 0;
  // Selects the option (the group deselects the others); runs no action.
  virtual void SetOptionSelected(int index) = 0;
  virtual bool IsOptionSelected(int index) const = 0;
  // A choice that could not be written, said on the page until the step is
  // written again; empty clears it.
  virtual void ShowFailure(const std::string& text) = 0;
  // A page is complete: its heading, text and options are set and the
  // option that stands is selected. The window puts its focus there.
  virtual void PageShown() {}
  // The window goes away; the engine runs no further code after this.
  virtual void Close() = 0;
};
