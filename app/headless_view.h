// A window without a screen: it keeps what the engine sets, so the page it
// would show can be read from it. talvdb's wizard command and the tests drive
// the engine through it.
#pragma once

#include <array>
#include <string>

#include "app/wizard_view.h"

class HeadlessView : public WizardView {
 public:
  struct Option {
    std::string caption = "Option";
    bool visible = true;
  };

  void SetCaption(const std::string& c) override { caption = c; }
  bool IsMinimised() const override { return false; }
  void ShowAndPaint() override { shown = true; }
  void SetPhase(const std::string& c) override { phase = c; }
  void SetText(const std::string& c) override { text = c; }
  std::string NextCaption() const override { return nextCaption; }
  void SetNextCaption(const std::string& c) override { nextCaption = c; }
  void SetBackEnabled(bool e) override { backEnabled = e; }
  void SetDefaultsVisible(bool v) override { defaultsVisible = v; }
  std::string DefaultsTag() const override { return defaultsTag; }
  void SetDefaultsTag(const std::string& t) override { defaultsTag = t; }
  void SetOptionCaption(int i, const std::string& c) override { options.at(i).caption = c; }
  void SetOptionVisible(int i, bool v) override { options.at(i).visible = v; }
  void SetOptionSelected(int i) override { selected = i; }
  bool IsOptionSelected(int i) const override { return selected == i; }
  void ShowFailure(const std::string& t) override { failure = t; }
  void Close() override { closed = true; }

  std::string caption = "TALV Project";
  bool shown = false;
  std::string phase = "Phase 1:";
  std::string text = "The text";
  std::string nextCaption = "Next >>";
  bool backEnabled = true;
  bool defaultsVisible = true;
  std::string defaultsTag;
  std::array<Option, kOptionCount> options{};
  int selected = 0;
  std::string failure;  // a choice not written, as the page says it
  bool closed = false;
};
