// Drives the real window: a wizard script in a scratch folder, real clicks on
// the buttons, and the captions, states and databank contents read back.
#include <sys/stat.h>

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QtTest>
#include <memory>

#include "app/answers.h"
#include "app/window/window.h"
#include "app/wizard.h"
#include "platform/host.h"
#include "tests/window/controls.h"
#include "tests/window/scratch_world.h"

namespace {

// Three steps on C:\Target.cfg. Step 1 has a present value that matches an
// effect only when case and spaces are ignored; step 2 has none, so its
// default applies; step 3 has no default.
constexpr char kScript[] =
    "Intro=Welcome to the caf\xE9 wizard.\r\n"
    "Text1=Pick a colour\r\nFile1=C:\\Target.cfg\r\nProperty1=Colour\r\n"
    "OptionA1=Red\r\nEffectA1=red\r\nOptionB1=Green\r\nEffectB1=green\r\n"
    "OptionC1=Blue\r\nEffectC1=blue\r\nDefault1=B\r\n"
    "Text2=Pick a size\r\nFile2=C:\\Target.cfg\r\nProperty2=Size\r\n"
    "OptionA2=Small\r\nEffectA2=S\r\nOptionB2=Large\r\nEffectB2=L\r\nDefault2=A\r\n"
    "Text3=Pick a mode\r\nFile3=C:\\Target.cfg\r\nProperty3=Mode\r\n"
    "OptionA3=Fast\r\nEffectA3=fast\r\nOptionB3=Safe\r\nEffectB3=safe\r\n";
constexpr char kTarget[] = "drives/c/Target.cfg";

}  // namespace

// Each slot runs on a fresh ScratchWorld and Window made by init() and destroyed by cleanup().
class WindowTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void init();
  void cleanup();

  void freshWindowHasFixedSizeAndCreationCaptions();
  void controlGeometryFollowsTheTwipsTable_data();
  void controlGeometryFollowsTheTwipsTable();
  void introductionPage();
  void minimisedWindowIsNotShownAtLoad();
  void beginShowsStepOneWithPresentValueSelected();
  void clickedOptionWritesItsEffect();
  void setDefaultsSelectsAndWritesTheDefault();
  void stepWithoutValueTakesItsDefault();
  void anAnswerGivenInAdvanceIsPreselected();
  void backFromStepOneReturnsToIntroduction();
  void lastStepReadsFinnishAndNextCloses();
  void wizardEnds_data();
  void wizardEnds();
  void bundledExampleWalksThroughWithItsDefaults();
  void aLongOptionCaptionIsElidedAndWholeInItsTooltip();
  void aChoiceNotWrittenIsSaidOnThePage();
  void theChoicesAreSavedWhenTheWindowCloses();

 private:
  // FindControl stops the run with qFatal when no child carries the name, so callers get a
  // non-null control.
  template <class T = QWidget>
  T* Control(const QString& name) const {
    return FindControl<T>(window_.get(), name);
  }
  QRadioButton* Option(int k) const { return FindOption(window_.get(), k); }
  // Labels and every QAbstractButton, option buttons included, give their text; any other control
  // gives an empty string.
  QString Caption(const QString& name) const;
  void Click(const QString& name) const;
  // Loads the test script through the command line, as main() does.
  void LoadScript();
  // Which option is selected; -1 for none.
  int Selected() const;

  std::unique_ptr<ScratchWorld> world_;
  std::unique_ptr<Window> window_;
};

// The world comes first, so the window is created only after the environment and working directory
// point into the scratch folder and the modules are reset.
void WindowTest::init() {
  world_ = std::make_unique<ScratchWorld>();
  window_ = std::make_unique<Window>();
}

// The window goes first, while the scratch folder it may use still exists; the world's destructor
// then restores the working directory and its QTemporaryDir removes the folder.
void WindowTest::cleanup() {
  window_.reset();
  world_.reset();
}

QString WindowTest::Caption(const QString& name) const {
  QWidget* control = Control(name);
  if (auto* label = qobject_cast<QLabel*>(control)) return label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text();
  return {};
}

void WindowTest::Click(const QString& name) const {
  QWidget* control = Control(name);
  QPoint at = control->rect().center();
  // An option button reacts to its indicator and caption only, not to the
  // empty rest of its box.
  if (auto* option = qobject_cast<QRadioButton*>(control)) {
    QStyleOptionButton style;
    style.initFrom(option);
    style.text = option->text();
    // The click lands at the centre of the style's click rectangle, which covers the indicator and
    // caption, instead of the centre of the whole box.
    at = option->style()->subElementRect(QStyle::SE_RadioButtonClickRect, &style, option).center();
  }
  QTest::mouseClick(control, Qt::LeftButton, {}, at);
}

void WindowTest::LoadScript() {
  world_->Write(QStringLiteral("drives/c/Wizard.txt"), kScript);
  // "Other=1" puts a line before the value looked for, and "  GREEN  " matches step 1's effect
  // "green" only when case and spaces are ignored.
  world_->Write(QString::fromLatin1(kTarget), "Other=1\r\nColour=  GREEN  \r\n");
  platform::SetCommandLine("C:\\Wizard.txt");
  Wizard::Load(*window_);
}

// Scans the kOptionCount options in order and returns the first checked one.
int WindowTest::Selected() const {
  for (int k = 0; k < kOptionCount; ++k)
    if (Option(k)->isChecked()) return k;
  return -1;
}

void WindowTest::freshWindowHasFixedSizeAndCreationCaptions() {
  QCOMPARE(window_->windowTitle(), QStringLiteral("TALV Project"));
  // 348 pixels is 5220 twips at 15 twips a pixel.
  QCOMPARE(window_->size(), QSize(348, 348));
  QCOMPARE(window_->minimumSize(), QSize(348, 348));
  QCOMPARE(window_->maximumSize(), QSize(348, 348));
  QVERIFY(window_->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
  QVERIFY(!window_->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  QVERIFY(!window_->windowIcon().isNull());

  const QList<QPair<QString, QString>> captions = {
      {"lPhase", "Phase 1:"}, {"lText", "The text"}, {"xDefaults", "Set defaults"},
      {"xBack", "<< Back"},   {"xNext", "Next >>"},  {"xExit", "Exit"},
      {"xOption0", "Option"}, {"xOption4", "Option"}};
  for (const auto& [name, caption] : captions) QCOMPARE(Caption(name), caption);
  // Even before any script, the first option is checked.
  QCOMPARE(Selected(), 0);
}

// Each row's data tag is a control's object name; the rectangle is its expected geometry in twips.
void WindowTest::controlGeometryFollowsTheTwipsTable_data() {
  QTest::addColumn<QString>("parent");
  QTest::addColumn<QRect>("twips");
  auto row = [](const char* name, const char* parent, int left, int top, int width, int height) {
    QTest::newRow(name) << QString::fromLatin1(parent) << QRect(left, top, width, height);
  };
  row("Picture", "Window", 120, 120, 1125, 1125);
  row("Frame1", "Window", 1440, 0, 3735, 5175);
  row("lPhase", "Frame1", 0, 120, 3615, 255);
  row("lText", "Frame1", 120, 360, 3495, 1215);
  row("xOption0", "Frame1", 360, 1560, 3255, 495);
  row("xOption1", "Frame1", 360, 2040, 3255, 495);
  row("xOption2", "Frame1", 360, 2520, 3255, 495);
  row("xOption3", "Frame1", 360, 3000, 3255, 495);
  row("xOption4", "Frame1", 360, 3480, 3255, 495);
  row("xDefaults", "Frame1", 480, 4200, 2655, 255);
  row("xBack", "Frame1", 240, 4800, 975, 375);
  row("xNext", "Frame1", 1320, 4800, 975, 375);
  row("xExit", "Frame1", 2760, 4800, 975, 375);
}

void WindowTest::controlGeometryFollowsTheTwipsTable() {
  QFETCH(QString, parent);
  QFETCH(QRect, twips);
  QWidget* control = Control(QString::fromLatin1(QTest::currentDataTag()));
  QCOMPARE(control->parentWidget()->objectName(), parent);
  const QRect g = control->geometry();
  // Pixels times 15 give twips; for example xOption1 at y 136 pixels gives 2040.
  QCOMPARE(QRect(g.x() * 15, g.y() * 15, g.width() * 15, g.height() * 15), twips);
}

void WindowTest::introductionPage() {
  LoadScript();
  QCOMPARE(window_->windowTitle(), QStringLiteral("TALV Pickstep v100"));
  QVERIFY(window_->isVisible());
  QCOMPARE(Caption("lPhase"), QStringLiteral("Introduction:"));
  // The script is in the system's code page (Windows-1252).
  QCOMPARE(Caption("lText"), QStringLiteral(u"Welcome to the caf\u00e9 wizard."));
  QVERIFY(!Control("xBack")->isEnabled());
  QCOMPARE(Caption("xNext"), QStringLiteral("Begin"));
  QVERIFY(Control("xDefaults")->isHidden());
  // The introduction has no options, so all five stay hidden.
  for (int k = 0; k < kOptionCount; ++k) QVERIFY(Option(k)->isHidden());
}

// Minimised before loading: the page is still filled in, but loading does not make the window
// visible.
void WindowTest::minimisedWindowIsNotShownAtLoad() {
  window_->setWindowState(Qt::WindowMinimized);
  LoadScript();
  QVERIFY(!window_->isVisible());
  QCOMPARE(Caption("lPhase"), QStringLiteral("Introduction:"));
}

void WindowTest::beginShowsStepOneWithPresentValueSelected() {
  LoadScript();
  Click("xNext");
  QCOMPARE(Caption("lPhase"), QStringLiteral("Step 1/3:"));
  QCOMPARE(Caption("lText"), QStringLiteral("Pick a colour"));
  QVERIFY(Control("xBack")->isEnabled());
  QCOMPARE(Caption("xNext"), QStringLiteral("Next >>"));
  QVERIFY(!Control("xDefaults")->isHidden());
  const QStringList captions = {"Red", "Green", "Blue"};
  for (int k = 0; k < kOptionCount; ++k) {
    // Only the first three options are used by step 1, so options 3 and 4 are hidden.
    QCOMPARE(Option(k)->isHidden(), k >= captions.size());
    if (k < captions.size()) QCOMPARE(Option(k)->text(), captions[k]);
  }
  // Index 1 is Green, matched from "  GREEN  " in the target.
  QCOMPARE(Selected(), 1);
}

void WindowTest::clickedOptionWritesItsEffect() {
  LoadScript();
  Click("xNext");
  Click("xOption2");
  QCOMPARE(Selected(), 2);
  QCOMPARE(world_->ValueIn(kTarget, "Colour"), QStringLiteral("blue"));
  Click("xOption0");
  QCOMPARE(Selected(), 0);
  QCOMPARE(world_->ValueIn(kTarget, "Colour"), QStringLiteral("red"));
}

void WindowTest::setDefaultsSelectsAndWritesTheDefault() {
  LoadScript();
  Click("xNext");
  Click("xOption2");
  Click("xDefaults");
  // Default1=B is index 1, Green, and its lowercase effect replaces Blue's in the target.
  QCOMPARE(Selected(), 1);
  QCOMPARE(world_->ValueIn(kTarget, "Colour"), QStringLiteral("green"));
}

void WindowTest::stepWithoutValueTakesItsDefault() {
  LoadScript();
  Click("xNext");
  Click("xNext");
  QCOMPARE(Caption("lPhase"), QStringLiteral("Step 2/3:"));
  // The target has no Size, so Default2=A selects index 0 and its effect S is written on entering
  // the page.
  QCOMPARE(Selected(), 0);
  QCOMPARE(world_->ValueIn(kTarget, "Size"), QStringLiteral("S"));
}

void WindowTest::anAnswerGivenInAdvanceIsPreselected() {
  // Step 2 is preselected to index 1, Large, whose effect is L.
  Wizard::PreselectAnswers({{2, 1}});
  LoadScript();
  Click("xNext");
  Click("xNext");
  QCOMPARE(Selected(), 1);
  QCOMPARE(world_->ValueIn(kTarget, "Size"), QStringLiteral("L"));
  // The user's choice stands when the step comes again.
  Click("xOption0");
  Click("xBack");
  Click("xNext");
  // After Back and Next the user's Small stands over the preselected Large.
  QCOMPARE(Selected(), 0);
  QCOMPARE(world_->ValueIn(kTarget, "Size"), QStringLiteral("S"));
}

void WindowTest::backFromStepOneReturnsToIntroduction() {
  LoadScript();
  Click("xNext");
  Click("xBack");
  // Back from step 1 returns to the introduction instead of closing the window.
  QVERIFY(!window_->IsUnloaded());
  QCOMPARE(Caption("lPhase"), QStringLiteral("Introduction:"));
  QVERIFY(!Control("xBack")->isEnabled());
  QCOMPARE(Caption("xNext"), QStringLiteral("Begin"));
}

void WindowTest::lastStepReadsFinnishAndNextCloses() {
  LoadScript();
  // Begin, then step 1 to step 2, then step 2 to step 3.
  for (int i = 0; i < 3; ++i) Click("xNext");
  QCOMPARE(Caption("lPhase"), QStringLiteral("Step 3/3:"));
  QCOMPARE(Caption("xNext"), QStringLiteral("Finnish"));
  // Step 3 has no default, so Set defaults is hidden there.
  QVERIFY(Control("xDefaults")->isHidden());
  Click("xOption1");
  Click("xNext");
  QVERIFY(window_->IsUnloaded());
  QVERIFY(!window_->isVisible());
  // Choosing Safe wrote "safe" before the last Next closed the window.
  QCOMPARE(world_->ValueIn(kTarget, "Mode"), QStringLiteral("safe"));
}

void WindowTest::wizardEnds_data() {
  QTest::addColumn<bool>("byCloseBox");
  QTest::newRow("Exit button") << false;
  QTest::newRow("close box") << true;
}

// The Exit button and the close box must leave the same state: unloaded and not visible.
void WindowTest::wizardEnds() {
  QFETCH(bool, byCloseBox);
  LoadScript();
  Click("xNext");
  if (byCloseBox)
    window_->close();
  else
    Click("xExit");
  QVERIFY(window_->IsUnloaded());
  QVERIFY(!window_->isVisible());
}

void WindowTest::bundledExampleWalksThroughWithItsDefaults() {
  // The example's target is a bare name, a databank in the program's
  // directory; it is written only once it exists there.
  QFile example(QStringLiteral(PICKSTEP_EXAMPLE_SCRIPT));
  QVERIFY(example.open(QIODevice::ReadOnly));
  // The example script is copied into the folder TALV_PROGRAM_DIR points at.
  world_->Write(QStringLiteral("prog/Default.txt"), example.readAll());
  // An empty Sample.cfg makes the example's bare-named target exist, so its choices are written.
  world_->Write(QStringLiteral("prog/Sample.cfg"), "");
  Wizard::Load(*window_);
  QCOMPARE(Caption("lPhase"), QStringLiteral("Introduction:"));
  QVERIFY(!Caption("lText").isEmpty());
  int steps = 0;
  // At most 10 clicks, so a wizard that never unloads cannot hang the test; the Next that unloads
  // is not counted as a step.
  while (!window_->IsUnloaded() && steps < 10) {
    Click("xNext");
    if (window_->IsUnloaded()) break;
    ++steps;
    QVERIFY2(Selected() >= 0 && !Option(Selected())->isHidden(), "a visible option is selected");
    QVERIFY(!Control("xDefaults")->isHidden());
  }
  // The example has four steps.
  QCOMPARE(steps, 4);
  const QList<QPair<std::string, QString>> written = {{"Language", "EN"},
                                                      {"Autosave minutes", "5"},
                                                      {"Logging", "Errors"},
                                                      {"Update check", "Weekly"}};
  // Each value is read back from the file through ValueIn, with the default choice of each step
  // written.
  for (const auto& [key, value] : written) QCOMPARE(world_->ValueIn("prog/Sample.cfg", key), value);
}

// A caption wider than its option: the window keeps its size, the shown text
// ends in an ellipsis inside the option, and the whole caption is its
// tooltip and accessible name; a caption that fits is shown as it is.
void WindowTest::aLongOptionCaptionIsElidedAndWholeInItsTooltip() {
  // The caption is plain ASCII, so toLatin1 keeps every character.
  const QString whole = QStringLiteral(
      "Choice A with a rather long caption that explains what the choice does in detail");
  world_->Write(QStringLiteral("drives/c/Wizard.txt"),
                "Intro=Hi\r\nText1=Pick\r\nFile1=C:\\Target.cfg\r\nProperty1=P\r\nOptionA1=" +
                    whole.toLatin1() + "\r\nEffectA1=a\r\nOptionB1=Short\r\nEffectB1=b\r\n");
  platform::SetCommandLine("C:\\Wizard.txt");
  Wizard::Load(*window_);
  Click(QStringLiteral("xNext"));
  // The window keeps its fixed 5220-twip size of 348 pixels.
  QCOMPARE(window_->size(), QSize(5220 / 15, 5220 / 15));  // 15 twips a pixel
  QRadioButton* longOne = Option(0);
  // The shown text ends in U+2026, the ellipsis character.
  QVERIFY(longOne->text().endsWith(QChar(0x2026)));
  // Without its ellipsis, the shown text is a prefix of the whole caption.
  QVERIFY(whole.startsWith(longOne->text().chopped(1)));
  // The elided text is narrower than the option's width.
  QVERIFY(longOne->fontMetrics().horizontalAdvance(longOne->text()) < longOne->width());
  QCOMPARE(longOne->toolTip(), whole);
  QCOMPARE(longOne->accessibleName(), whole);
  QCOMPARE(Option(1)->text(), QStringLiteral("Short"));
  QVERIFY(Option(1)->toolTip().isEmpty());
}

// A target the store cannot write (a pipe): the page says so under the options at
// once, not only standard error after the window has closed.
void WindowTest::aChoiceNotWrittenIsSaidOnThePage() {
  LoadScript();
  // The label stays hidden until a write fails.
  auto* failure = Control<QLabel>(QStringLiteral("lFailure"));
  QVERIFY(failure->isHidden());
  // A pipe where the target was: the store refuses to write it.
  const QString target = world_->HostPath(QString::fromLatin1(kTarget));
  QFile::remove(target);
  // A FIFO with mode 0600 takes the target's place; mkfifo returns 0 on success.
  QCOMPARE(mkfifo(QFile::encodeName(target).constData(), 0600), 0);
  // Entering step 1 writes its selection, and that write is the one that fails.
  Click(QStringLiteral("xNext"));
  QVERIFY(!failure->isHidden());
  QVERIFY2(failure->text().startsWith(QStringLiteral("Not saved (step 1): ")),
           qPrintable(failure->text()));
  QCOMPARE(failure->accessibleName().isEmpty(), false);
  // The message lies above the Next button.
  QVERIFY(failure->geometry().bottom() < Control(QStringLiteral("xNext"))->geometry().top());
}

// --save-answers: the last choice of each step shown, written as the window
// closes by its close box; steps not reached are not in it.
void WindowTest::theChoicesAreSavedWhenTheWindowCloses() {
  // The name is relative, so the file lands in the scratch "work" folder, the working directory.
  Wizard::SaveAnswersOnClose("saved.txt");
  LoadScript();
  Click(QStringLiteral("xNext"));
  Click(QStringLiteral("xOption0"));  // Red
  Click(QStringLiteral("xOption2"));  // Blue, the last word
  Click(QStringLiteral("xNext"));     // step 2 takes its default, A
  window_->close();
  QVERIFY(window_->IsUnloaded());
  QFile saved(world_->HostPath(QStringLiteral("work/saved.txt")));
  QVERIFY(saved.open(QIODevice::ReadOnly));
  const QByteArray text = saved.readAll();
  QVERIFY2(text.startsWith("# Answers for the wizard script C:\\Wizard.txt\n"), text.constData());
  // Step 1's last choice is Blue, letter C, and step 2's default is A; step 3 was never shown, so
  // it has no line.
  QVERIFY2(text.endsWith("\n1=C\n2=A\n"), text.constData());
  // Closing by the close box gives kExitCancelled.
  QCOMPARE(Wizard::ExitStatus(), Wizard::kExitCancelled);
}

QTEST_MAIN(WindowTest)
#include "window_test.moc"
