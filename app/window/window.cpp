#include "app/window/window.h"

#include <QAccessible>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

#include "app/window/emblem.h"
#include "app/window/twips.h"
#include "app/wizard.h"
#include "pickstep/text.h"

namespace {

constexpr Qt::WindowFlags kFlags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;

// Pixels kept free right of an option's caption, where the focus frame goes.
constexpr int kCaptionMargin = 4;

// The tag of xDefaults, a dynamic property as on the original control.
constexpr char kTag[] = "tag";

// The engine's texts are in the system's 8-bit code page.
QString FromAnsi(const std::string& text) {
  return QString::fromStdString(pickstep::AnsiToUtf8(text));
}

std::string ToAnsi(const QString& text) {
  return pickstep::Utf8ToAnsi(text.toStdString());
}

QLabel* MakeLabel(QWidget* parent, const char* name, const char* caption, const QRect& geometry) {
  auto* label = new QLabel(QString::fromLatin1(caption), parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setGeometry(geometry);
  // Script texts are shown as written, never as markup.
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption,
                        const QRect& geometry, const char* description) {
  auto* button = new QPushButton(QString::fromLatin1(caption), parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setGeometry(geometry);
  button->setAccessibleDescription(QString::fromLatin1(description));
  return button;
}

// What a screen reader says for a button: its caption without the arrows
// drawn as text, and the last page's "Finnish" as the word it stands for.
QString SpokenCaption(const QString& caption) {
  QString spoken = caption;
  spoken.remove(QStringLiteral("<<")).remove(QStringLiteral(">>"));
  spoken = spoken.trimmed();
  return spoken == QStringLiteral("Finnish") ? QStringLiteral("Finish") : spoken;
}

void SetButtonCaption(QPushButton* button, const QString& caption) {
  button->setText(caption);
  button->setAccessibleName(SpokenCaption(caption));
}

void SetLabelCaption(QLabel* label, const QString& caption) {
  label->setText(caption);
  label->setAccessibleName(caption);
}

// A caption wider than its option ends in an ellipsis where it must be cut,
// so the window keeps its size; the whole caption is the option's tooltip and
// what a screen reader says.
void FitOptionCaption(QRadioButton* option, const QString& caption) {
  QStyleOptionButton look;
  look.initFrom(option);
  const QStyle* style = option->style();
  const int room =
      option->width() - style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, &look, option) -
      style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, &look, option) - kCaptionMargin;
  const QString shown = option->fontMetrics().elidedText(caption, Qt::ElideRight, room);
  option->setText(shown);
  option->setToolTip(shown == caption ? QString() : caption);
  option->setAccessibleName(caption);
}

// -1 for the arrows that go to the previous option, +1 for the next, 0 for
// other keys.
int ArrowStep(int key) {
  if (key == Qt::Key_Up || key == Qt::Key_Left) return -1;
  if (key == Qt::Key_Down || key == Qt::Key_Right) return 1;
  return 0;
}

}  // namespace

Window::Window(QWidget* parent) : QWidget(parent, kFlags) {
  setObjectName(QStringLiteral("Window"));
  setWindowTitle(QStringLiteral("TALV Project"));
  setWindowIcon(EmblemIcon());
  setFixedSize(Px(5220), Px(5220));
  setAccessibleDescription(
      QStringLiteral("A wizard that writes one setting per page; each choice is saved at once"));
  QFrame* frame = MakeEmblemAndFrame();
  MakeLabels(frame);
  MakeOptions(frame);
  MakeButtons(frame);
  ConnectButtons();
}

QFrame* Window::MakeEmblemAndFrame() {
  auto* picture = new EmblemPicture(this);
  picture->setObjectName(QStringLiteral("Picture"));
  picture->setGeometry(TwipsRect(120, 120, 1125, 1125));
  picture->setAccessibleName(QStringLiteral("Pickstep emblem"));
  picture->setAccessibleDescription(QStringLiteral("A staircase climbing to a flag"));

  auto* frame = new QFrame(this);
  frame->setObjectName(QStringLiteral("Frame1"));
  frame->setFrameShape(QFrame::NoFrame);
  frame->setGeometry(TwipsRect(1440, 0, 3735, 5175));
  frame->setAccessibleName(QStringLiteral("Wizard page"));
  frame->setAccessibleDescription(QStringLiteral("The page's heading, text, options and buttons"));
  return frame;
}

void Window::MakeLabels(QFrame* frame) {
  lPhase_ = MakeLabel(frame, "lPhase", "Phase 1:", TwipsRect(0, 120, 3615, 255));
  QFont heading = lPhase_->font();
  heading.setBold(true);
  lPhase_->setFont(heading);
  lText_ = MakeLabel(frame, "lText", "The text", TwipsRect(120, 360, 3495, 1215));
  lText_->setWordWrap(true);
  SetLabelCaption(lPhase_, lPhase_->text());
  SetLabelCaption(lText_, lText_->text());
  lPhase_->setAccessibleDescription(QStringLiteral("Page heading"));
  lText_->setAccessibleDescription(QStringLiteral("Page text"));
  // Below Set defaults, above the buttons: room the page leaves free.
  lFailure_ = MakeLabel(frame, "lFailure", "", TwipsRect(120, 4470, 3615, 315));
  QPalette alarm = lFailure_->palette();
  alarm.setColor(QPalette::WindowText, Qt::darkRed);
  lFailure_->setPalette(alarm);
  lFailure_->setAccessibleDescription(QStringLiteral("A choice that was not saved"));
  lFailure_->hide();
}

void Window::MakeOptions(QFrame* frame) {
  // One exclusive group: exactly one option is selected at any time.
  auto* group = new QButtonGroup(this);
  for (int k = 0; k < kOptionCount; ++k) {
    auto* option = new QRadioButton(QStringLiteral("Option"), frame);
    option->setObjectName(QStringLiteral("xOption%1").arg(k));
    option->setGeometry(TwipsRect(360, 1560 + 480 * k, 3255, 495));
    group->addButton(option, k);
    option->setAccessibleName(option->text());
    option->setAccessibleDescription(QStringLiteral("Option %1 of this page; the arrow keys move "
                                                    "between the options")
                                         .arg(QChar(u'A' + k)));
    connect(option, &QAbstractButton::toggled, this, [this] { UpdateOptionTabStop(); });
    // clicked comes from the user only; the engine's selections stay silent.
    connect(option, &QAbstractButton::clicked, this,
            [this, k] { Wizard::OptionClicked(*this, k); });
    xOption_[k] = option;
  }
  xOption_[0]->setChecked(true);
}

void Window::MakeButtons(QFrame* frame) {
  xDefaults_ = MakeButton(frame, "xDefaults", "Set defaults", TwipsRect(480, 4200, 2655, 255),
                          "Selects this page's default option");
  xDefaults_->setProperty(kTag, QString());
  xBack_ =
      MakeButton(frame, "xBack", "<< Back", TwipsRect(240, 4800, 975, 375), "Goes back one page");
  xNext_ = MakeButton(frame, "xNext", "Next >>", TwipsRect(1320, 4800, 975, 375),
                      "Goes on to the next page; on the last page it closes the wizard");
  xExit_ = MakeButton(frame, "xExit", "Exit", TwipsRect(2760, 4800, 975, 375),
                      "Closes the wizard; the choices made so far stay saved");
  for (QPushButton* button : {xDefaults_, xBack_, xNext_, xExit_}) {
    SetButtonCaption(button, button->text());
    button->installEventFilter(this);
  }
  // Enter presses Next wherever the focus is, unless it is on another button
  // (keyPressEvent); Next is drawn as the default button.
  xNext_->setDefault(true);
}

void Window::ConnectButtons() {
  // Reading order: the options as one stop, then the buttons left to right.
  setTabOrder(xOption_[kOptionCount - 1], xDefaults_);
  setTabOrder(xDefaults_, xBack_);
  setTabOrder(xBack_, xNext_);
  setTabOrder(xNext_, xExit_);
  UpdateOptionTabStop();
  connect(xDefaults_, &QPushButton::clicked, this, [this] { Wizard::DefaultsClicked(*this); });
  connect(xBack_, &QPushButton::clicked, this, [this] { Wizard::BackClicked(*this); });
  connect(xNext_, &QPushButton::clicked, this, [this] { Wizard::NextClicked(*this); });
  connect(xExit_, &QPushButton::clicked, this, [this] { Wizard::ExitClicked(*this); });
}

void Window::SetCaption(const std::string& caption) {
  setWindowTitle(FromAnsi(caption));
}

bool Window::IsMinimised() const {
  return windowState().testFlag(Qt::WindowMinimized);
}

void Window::ShowAndPaint() {
  show();
  QCoreApplication::processEvents();
}

void Window::SetPhase(const std::string& caption) {
  SetLabelCaption(lPhase_, FromAnsi(caption));
}

void Window::SetText(const std::string& caption) {
  SetLabelCaption(lText_, FromAnsi(caption));
}

std::string Window::NextCaption() const {
  return ToAnsi(xNext_->text());
}

void Window::SetNextCaption(const std::string& caption) {
  SetButtonCaption(xNext_, FromAnsi(caption));
}

void Window::SetBackEnabled(bool enabled) {
  xBack_->setEnabled(enabled);
}

void Window::SetDefaultsVisible(bool visible) {
  xDefaults_->setVisible(visible);
}

std::string Window::DefaultsTag() const {
  return ToAnsi(xDefaults_->property(kTag).toString());
}

void Window::SetDefaultsTag(const std::string& tag) {
  xDefaults_->setProperty(kTag, FromAnsi(tag));
}

void Window::SetOptionCaption(int index, const std::string& caption) {
  FitOptionCaption(xOption_.at(index), FromAnsi(caption));
}

void Window::SetOptionVisible(int index, bool visible) {
  xOption_.at(index)->setVisible(visible);
  UpdateOptionTabStop();
}

void Window::SetOptionSelected(int index) {
  xOption_.at(index)->setChecked(true);
}

bool Window::IsOptionSelected(int index) const {
  return xOption_.at(index)->isChecked();
}

void Window::Close() {
  // The engine has unregistered already; the close event must not again.
  unloaded_ = true;
  close();
  QCoreApplication::quit();
}

void Window::closeEvent(QCloseEvent* event) {
  if (!unloaded_) {
    unloaded_ = true;
    Wizard::Unloading();
  }
  event->accept();
  QCoreApplication::quit();
}

void Window::keyPressEvent(QKeyEvent* event) {
  const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    // Another button with the focus takes Enter itself, as in a dialog.
    auto* focused = qobject_cast<QPushButton*>(focusWidget());
    QPushButton* target = focused && isAncestorOf(focused) ? focused : xNext_;
    if (target->isVisible() && target->isEnabled()) target->click();
    return;
  }
  if (plain && event->key() == Qt::Key_Escape) {
    xExit_->click();
    return;
  }
  // The options stand in one column, where Qt moves only by Up and Down; Left
  // and Right move there too, as in a dialog's group of options.
  auto* option = qobject_cast<QRadioButton*>(focusWidget());
  if (plain && option && isAncestorOf(option) &&
      (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
    QKeyEvent vertical(QEvent::KeyPress, event->key() == Qt::Key_Left ? Qt::Key_Up : Qt::Key_Down,
                       Qt::NoModifier);
    QCoreApplication::sendEvent(option, &vertical);
    return;
  }
  // With the focus elsewhere (on no control), the arrows choose an option.
  const int step = ArrowStep(event->key());
  if (plain && !option && step != 0) {
    ChooseNeighbour(step);
    return;
  }
  QWidget::keyPressEvent(event);
}

QRadioButton* Window::OptionTabStop() const {
  QRadioButton* stop = nullptr;
  for (QRadioButton* option : xOption_)
    if (option->isChecked() && !option->isHidden()) stop = option;
  for (QRadioButton* option : xOption_)
    if (!stop && !option->isHidden()) stop = option;
  return stop;
}

void Window::ShowFailure(const std::string& text) {
  const QString whole = FromAnsi(text);
  const QString shown =
      lFailure_->fontMetrics().elidedText(whole, Qt::ElideMiddle, lFailure_->width());
  lFailure_->setText(shown);
  lFailure_->setToolTip(shown == whole ? QString() : whole);
  lFailure_->setAccessibleName(whole);
  lFailure_->setVisible(!whole.isEmpty());
  if (whole.isEmpty()) return;
  // A screen reader says it at once, as it would a message box.
  QAccessibleEvent alert(lFailure_, QAccessible::Alert);
  QAccessible::updateAccessibility(&alert);
}

void Window::PageShown() {
  QRadioButton* stop = OptionTabStop();
  if (stop)
    stop->setFocus(Qt::OtherFocusReason);
  else
    xNext_->setFocus(Qt::OtherFocusReason);
}

bool Window::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress || !qobject_cast<QPushButton*>(watched))
    return QWidget::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
  const int step = ArrowStep(key->key());
  if (step == 0) return false;
  ChooseNeighbour(step);
  return true;
}

void Window::ChooseNeighbour(int step) {
  int chosen = -1;
  for (int k = 0; k < kOptionCount; ++k)
    if (xOption_[k]->isChecked() && !xOption_[k]->isHidden()) chosen = k;
  int k = chosen >= 0 ? chosen + step : step > 0 ? 0 : kOptionCount - 1;
  for (; k >= 0 && k < kOptionCount; k += step) {
    if (xOption_[k]->isHidden()) continue;
    xOption_[k]->click();  // checks it and writes its effect, as the user's click
    xOption_[k]->setFocus(Qt::OtherFocusReason);
    return;
  }
}

void Window::UpdateOptionTabStop() {
  QRadioButton* stop = OptionTabStop();
  // The others keep click focus; the arrow keys still reach them.
  for (QRadioButton* option : xOption_)
    option->setFocusPolicy(option == stop ? Qt::StrongFocus : Qt::ClickFocus);
}
