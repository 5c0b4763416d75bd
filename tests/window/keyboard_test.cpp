// The window from the keyboard and for screen readers: the options are one
// tab stop with the arrow keys inside, Enter presses Next (or the focused
// button), Escape presses Exit, and every control has a name and a
// description while the captions stay as they are.
#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <memory>

#include "app/window/window.h"
#include "app/wizard.h"
#include "platform/host.h"
#include "tests/window/controls.h"
#include "tests/window/scratch_world.h"

namespace {

// Step 1 offers three of five options, with Green the present value. Step 2
// offers two, and its property's value matches neither and it has no
// default, so the selection stays on a hidden option there.
constexpr char kScript[] =
    "Intro=Welcome.\r\n"
    "Text1=Pick a colour\r\nFile1=C:\\Target.cfg\r\nProperty1=Colour\r\n"
    "OptionA1=Red\r\nEffectA1=red\r\nOptionB1=Green\r\nEffectB1=green\r\n"
    "OptionC1=Blue\r\nEffectC1=blue\r\nDefault1=B\r\n"
    "Text2=Pick a size\r\nFile2=C:\\Target.cfg\r\nProperty2=Size\r\n"
    "OptionA2=Small\r\nEffectA2=S\r\nOptionB2=Large\r\nEffectB2=L\r\n"
    "Text3=Pick a mode\r\nFile3=C:\\Target.cfg\r\nProperty3=Mode\r\n"
    "OptionA3=Fast\r\nEffectA3=fast\r\n";
constexpr char kTarget[] = "drives/c/Target.cfg";

}  // namespace

class KeyboardTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void init();
  void cleanup();

  void tabVisitsTheSelectedOptionThenTheButtonsInReadingOrder();
  void introductionPageHasOnlyNextAndExitAsStops();
  void arrowKeysMoveTheSelectionAndWriteTheEffect();
  void eachPageStartsWithTheFocusOnItsSelectedOption();
  void arrowsOnAButtonChooseAnOption_data();
  void arrowsOnAButtonChooseAnOption();
  void aHiddenSelectionLeavesTheFirstVisibleOptionAsTheStop();
  void enterPressesNextUnlessAnotherButtonHasTheFocus_data();
  void enterPressesNextUnlessAnotherButtonHasTheFocus();
  void escapeClosesLikeExit();
  void everyControlHasANameAndADescription();
  void buttonNamesAreSpokenWordsWhileCaptionsStay();

 private:
  template <class T = QWidget>
  T* Control(const QString& name) const {
    return FindControl<T>(window_.get(), name);
  }
  QRadioButton* Option(int k) const { return FindOption(window_.get(), k); }
  // Loads the script, shows the window and makes it the active one.
  void Load();
  void Press(int key) const { QTest::keyClick(QApplication::focusWidget(), Qt::Key(key)); }
  QString Focused() const {
    return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
  }
  static QString Spoken(QWidget* control, QAccessible::Text what) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
    return accessible ? accessible->text(what) : QString();
  }

  std::unique_ptr<ScratchWorld> world_;
  std::unique_ptr<Window> window_;
};

void KeyboardTest::init() {
  world_ = std::make_unique<ScratchWorld>();
  window_ = std::make_unique<Window>();
}

void KeyboardTest::cleanup() {
  window_.reset();
  world_.reset();
}

void KeyboardTest::Load() {
  world_->Write(QStringLiteral("drives/c/Wizard.txt"), kScript);
  world_->Write(QString::fromLatin1(kTarget), "Colour=green\r\nSize=M\r\n");
  platform::SetCommandLine("C:\\Wizard.txt");
  Wizard::Load(*window_);
  window_->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(window_.get()));
}

void KeyboardTest::tabVisitsTheSelectedOptionThenTheButtonsInReadingOrder() {
  Load();
  Press(Qt::Key_Return);  // Begin
  QCOMPARE(Control<QLabel>("lPhase")->text(), QStringLiteral("Step 1/3:"));
  Option(1)->setFocus(Qt::TabFocusReason);
  const QStringList order = {"xDefaults", "xBack", "xNext", "xExit", "xOption1", "xDefaults"};
  for (const QString& expected : order) {
    Press(Qt::Key_Tab);
    QCOMPARE(Focused(), expected);
  }
  Press(Qt::Key_Backtab);
  QCOMPARE(Focused(), QStringLiteral("xOption1"));
}

void KeyboardTest::introductionPageHasOnlyNextAndExitAsStops() {
  Load();
  QCOMPARE(Control<QLabel>("lPhase")->text(), QStringLiteral("Introduction:"));
  Control("xNext")->setFocus(Qt::TabFocusReason);
  for (const char* expected : {"xExit", "xNext", "xExit"}) {
    Press(Qt::Key_Tab);
    QCOMPARE(Focused(), QString::fromLatin1(expected));
  }
}

void KeyboardTest::arrowKeysMoveTheSelectionAndWriteTheEffect() {
  Load();
  Press(Qt::Key_Return);
  Option(1)->setFocus(Qt::TabFocusReason);
  struct Move {
    int key;
    int selected;
    const char* colour;
  } moves[] = {{Qt::Key_Down, 2, "blue"},
               {Qt::Key_Up, 1, "green"},
               {Qt::Key_Left, 0, "red"},
               {Qt::Key_Right, 1, "green"},
               {Qt::Key_Down, 2, "blue"}};
  for (const Move& m : moves) {
    Press(m.key);
    QVERIFY(Option(m.selected)->isChecked());
    QCOMPARE(Focused(), QStringLiteral("xOption%1").arg(m.selected));
    QCOMPARE(world_->ValueIn(kTarget, "Colour"), QString::fromLatin1(m.colour));
  }
  // The hidden options D and E are never reached.
  Press(Qt::Key_Down);
  QVERIFY(Option(2)->isChecked());
  QVERIFY(Option(3)->isHidden() && !Option(3)->isChecked() && !Option(4)->isChecked());
  // The tab stop moved with the selection.
  Control("xExit")->setFocus(Qt::TabFocusReason);
  Press(Qt::Key_Tab);
  QCOMPARE(Focused(), QStringLiteral("xOption2"));
}

// Begin, Down, Enter: the option below the present one is chosen and the
// wizard goes on, as a user who has not learned Tab expects.
void KeyboardTest::eachPageStartsWithTheFocusOnItsSelectedOption() {
  Load();
  QCOMPARE(Focused(), QStringLiteral("xNext"));  // the introduction has no options
  Press(Qt::Key_Return);
  QCOMPARE(Focused(), QStringLiteral("xOption1"));  // Green, the present value
  Press(Qt::Key_Down);
  Press(Qt::Key_Return);
  QCOMPARE(Control<QLabel>("lPhase")->text(), QStringLiteral("Step 2/3:"));
  QCOMPARE(world_->ValueIn(kTarget, "Colour"), QStringLiteral("blue"));
  QVERIFY(!window_->IsUnloaded());
  // Step 2's selection is hidden: the focus takes the first visible option.
  QCOMPARE(Focused(), QStringLiteral("xOption0"));
  Control<QPushButton>("xBack")->click();
  QCOMPARE(Focused(), QStringLiteral("xOption2"));  // Blue, chosen before
}

void KeyboardTest::arrowsOnAButtonChooseAnOption_data() {
  QTest::addColumn<QString>("focus");
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("selected");
  QTest::addColumn<QString>("colour");
  QTest::newRow("Down on Exit") << "xExit" << int(Qt::Key_Down) << 2 << "blue";
  QTest::newRow("Up on Next") << "xNext" << int(Qt::Key_Up) << 0 << "red";
  QTest::newRow("Right on Back") << "xBack" << int(Qt::Key_Right) << 2 << "blue";
  QTest::newRow("Left on Set defaults") << "xDefaults" << int(Qt::Key_Left) << 0 << "red";
}

void KeyboardTest::arrowsOnAButtonChooseAnOption() {
  QFETCH(QString, focus);
  QFETCH(int, key);
  QFETCH(int, selected);
  QFETCH(QString, colour);
  Load();
  Press(Qt::Key_Return);
  Control(focus)->setFocus(Qt::TabFocusReason);
  Press(key);
  QVERIFY(Option(selected)->isChecked());
  QCOMPARE(world_->ValueIn(kTarget, "Colour"), colour);
  QCOMPARE(Focused(), QStringLiteral("xOption%1").arg(selected));
  Press(Qt::Key_Return);  // and Enter goes on
  QCOMPARE(Control<QLabel>("lPhase")->text(), QStringLiteral("Step 2/3:"));
}

void KeyboardTest::aHiddenSelectionLeavesTheFirstVisibleOptionAsTheStop() {
  Load();
  Press(Qt::Key_Return);
  Option(1)->setFocus(Qt::TabFocusReason);
  Press(Qt::Key_Down);
  Press(Qt::Key_Down);  // nothing below Blue: the selection stays on C
  QVERIFY(Option(2)->isChecked());
  QCOMPARE(Focused(), QStringLiteral("xOption2"));
  Press(Qt::Key_Return);  // step 2: Size M matches no option, so C stays selected, hidden
  QCOMPARE(Control<QLabel>("lPhase")->text(), QStringLiteral("Step 2/3:"));
  QVERIFY(Option(2)->isHidden() && Option(2)->isChecked());
  Control("xExit")->setFocus(Qt::TabFocusReason);
  Press(Qt::Key_Tab);
  QCOMPARE(Focused(), QStringLiteral("xOption0"));
  Press(Qt::Key_Down);  // from an unselected option the arrows move the focus only
  QCOMPARE(Focused(), QStringLiteral("xOption1"));
  Press(Qt::Key_Space);
  QVERIFY(Option(1)->isChecked());
  QCOMPARE(world_->ValueIn(kTarget, "Size"), QStringLiteral("L"));
}

void KeyboardTest::enterPressesNextUnlessAnotherButtonHasTheFocus_data() {
  QTest::addColumn<QString>("focus");
  QTest::addColumn<int>("key");
  QTest::addColumn<QString>("phase");
  QTest::newRow("option, Return") << "xOption1" << int(Qt::Key_Return) << "Step 2/3:";
  QTest::newRow("option, keypad Enter") << "xOption1" << int(Qt::Key_Enter) << "Step 2/3:";
  QTest::newRow("Next") << "xNext" << int(Qt::Key_Return) << "Step 2/3:";
  QTest::newRow("Back") << "xBack" << int(Qt::Key_Return) << "Introduction:";
  QTest::newRow("Set defaults") << "xDefaults" << int(Qt::Key_Return) << "Step 1/3:";
}

void KeyboardTest::enterPressesNextUnlessAnotherButtonHasTheFocus() {
  QFETCH(QString, focus);
  QFETCH(int, key);
  QFETCH(QString, phase);
  Load();
  Press(Qt::Key_Return);
  Option(0)->click();  // Red, so that Set defaults visibly changes it back
  Control(focus)->setFocus(Qt::TabFocusReason);
  Press(key);
  QCOMPARE(Control<QLabel>("lPhase")->text(), phase);
  QVERIFY(Control<QPushButton>("xNext")->isDefault());
  if (focus == QStringLiteral("xDefaults")) QVERIFY(Option(1)->isChecked());
}

void KeyboardTest::escapeClosesLikeExit() {
  Load();
  Press(Qt::Key_Return);
  Option(2)->setFocus(Qt::TabFocusReason);
  Press(Qt::Key_Escape);
  QVERIFY(window_->IsUnloaded());
  QVERIFY(!window_->isVisible());
}

void KeyboardTest::everyControlHasANameAndADescription() {
  Load();
  Press(Qt::Key_Return);
  const QList<QWidget*> controls = window_->findChildren<QWidget*>() << window_.get();
  QVERIFY(controls.size() >= 14);  // the window, the picture, the frame and its 11 controls
  for (QWidget* control : controls) {
    if (!control->isVisible()) continue;  // hidden options have no caption to speak
    const QString name = control->objectName();
    QVERIFY2(!name.isEmpty(), "every control carries its name");
    QVERIFY2(!Spoken(control, QAccessible::Name).isEmpty(), qPrintable(name));
    QVERIFY2(!Spoken(control, QAccessible::Description).isEmpty(), qPrintable(name));
  }
  QCOMPARE(Spoken(Option(1), QAccessible::Name), QStringLiteral("Green"));
  QCOMPARE(Spoken(Control("lPhase"), QAccessible::Name), QStringLiteral("Step 1/3:"));
  QCOMPARE(Spoken(Control("lText"), QAccessible::Name), QStringLiteral("Pick a colour"));
}

void KeyboardTest::buttonNamesAreSpokenWordsWhileCaptionsStay() {
  Load();
  auto* next = Control<QPushButton>("xNext");
  QCOMPARE(Spoken(next, QAccessible::Name), QStringLiteral("Begin"));
  Press(Qt::Key_Return);
  QCOMPARE(next->text(), QStringLiteral("Next >>"));
  QCOMPARE(Spoken(next, QAccessible::Name), QStringLiteral("Next"));
  QCOMPARE(Control<QPushButton>("xBack")->text(), QStringLiteral("<< Back"));
  QCOMPARE(Spoken(Control("xBack"), QAccessible::Name), QStringLiteral("Back"));
  Press(Qt::Key_Return);
  Press(Qt::Key_Return);
  QCOMPARE(next->text(), QStringLiteral("Finnish"));
  QCOMPARE(Spoken(next, QAccessible::Name), QStringLiteral("Finish"));
  QCOMPARE(Spoken(Control("xExit"), QAccessible::Name), QStringLiteral("Exit"));
  QCOMPARE(Spoken(Control("xDefaults"), QAccessible::Name), QStringLiteral("Set defaults"));
}

QTEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"
