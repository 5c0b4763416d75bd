// The wizard's only window: a fixed-size page with a picture, a heading, a
// text, five options and the buttons Set defaults, Back, Next and Exit. The
// step engine drives it through WizardView; its buttons call the engine.
// It works from the keyboard as a dialog does: each page starts with the
// focus on its selected option, the options are one tab stop, the arrow keys
// choose among them wherever the focus is, Enter presses Next (or the
// focused button), Escape presses Exit, and every control has a name and a
// description for screen readers.
#pragma once

#include <QWidget>
#include <array>
#include <string>

#include "app/wizard_view.h"

class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;

class Window : public QWidget, public WizardView {
  Q_OBJECT

 public:
  explicit Window(QWidget* parent = nullptr);

  // True once the wizard has unloaded (by the engine or by the close box).
  bool IsUnloaded() const { return unloaded_; }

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

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // The arrow keys on a button choose an option, as they do on the options.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The parts of the window, made in reading order.
  QFrame* MakeEmblemAndFrame();
  void MakeLabels(QFrame* frame);
  void MakeOptions(QFrame* frame);
  void MakeButtons(QFrame* frame);
  // Tab order, and the buttons' handlers.
  void ConnectButtons();

  // The options' one tab stop: the selected option, or the first visible one
  // when the selected option is hidden on this page.
  void UpdateOptionTabStop();
  QRadioButton* OptionTabStop() const;
  // Chooses the visible option next to the selected one, step -1 up or +1
  // down, as a click would; from a hidden selection Down takes the first
  // visible option and Up the last.
  void ChooseNeighbour(int step);

  QLabel* lPhase_;
  QLabel* lText_;
  QLabel* lFailure_;  // a choice not written, between Set defaults and the buttons
  std::array<QRadioButton*, kOptionCount> xOption_;
  QPushButton* xDefaults_;
  QPushButton* xBack_;
  QPushButton* xNext_;
  QPushButton* xExit_;
  bool unloaded_ = false;
};
