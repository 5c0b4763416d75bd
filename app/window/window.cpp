#include "app/window/window.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "app/window/emblem.h"
#include "app/window/twips.h"
#include "app/wizard.h"
#include "platform/codepage.h"

namespace {

constexpr Qt::WindowFlags kFlags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;

// The tag of xDefaults, a dynamic property as on the original control.
constexpr char kTag[] = "tag";

// The engine's texts are in the system's 8-bit code page.
QString FromAnsi(const std::string& text) {
  return QString::fromStdString(platform::AnsiToUtf8(text));
}

std::string ToAnsi(const QString& text) {
  return platform::Utf8ToAnsi(text.toStdString());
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
                        const QRect& geometry) {
  auto* button = new QPushButton(QString::fromLatin1(caption), parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setGeometry(geometry);
  return button;
}

}  // namespace

Window::Window(QWidget* parent) : QWidget(parent, kFlags) {
  setObjectName(QStringLiteral("Window"));
  setWindowTitle(QStringLiteral("TALV Project"));
  setWindowIcon(EmblemIcon());
  setFixedSize(Px(5220), Px(5220));

  auto* picture = new EmblemPicture(this);
  picture->setObjectName(QStringLiteral("Picture"));
  picture->setGeometry(TwipsRect(120, 120, 1125, 1125));

  auto* frame = new QFrame(this);
  frame->setObjectName(QStringLiteral("Frame1"));
  frame->setFrameShape(QFrame::NoFrame);
  frame->setGeometry(TwipsRect(1440, 0, 3735, 5175));

  lPhase_ = MakeLabel(frame, "lPhase", "Phase 1:", TwipsRect(0, 120, 3615, 255));
  QFont heading = lPhase_->font();
  heading.setBold(true);
  lPhase_->setFont(heading);
  lText_ = MakeLabel(frame, "lText", "The text", TwipsRect(120, 360, 3495, 1215));
  lText_->setWordWrap(true);

  // One exclusive group: exactly one option is selected at any time.
  auto* group = new QButtonGroup(this);
  for (int k = 0; k < kOptionCount; ++k) {
    auto* option = new QRadioButton(QStringLiteral("Option"), frame);
    option->setObjectName(QStringLiteral("xOption%1").arg(k));
    option->setGeometry(TwipsRect(360, 1560 + 480 * k, 3255, 495));
    group->addButton(option, k);
    // clicked comes from the user only; the engine's selections stay silent.
    connect(option, &QAbstractButton::clicked, this, [k] { Wizard::OptionClicked(k); });
    xOption_[k] = option;
  }
  xOption_[0]->setChecked(true);

  xDefaults_ = MakeButton(frame, "xDefaults", "Set defaults", TwipsRect(480, 4200, 2655, 255));
  xDefaults_->setProperty(kTag, QString());
  xBack_ = MakeButton(frame, "xBack", "<< Back", TwipsRect(240, 4800, 975, 375));
  xNext_ = MakeButton(frame, "xNext", "Next >>", TwipsRect(1320, 4800, 975, 375));
  xExit_ = MakeButton(frame, "xExit", "Exit", TwipsRect(2760, 4800, 975, 375));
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
  lPhase_->setText(FromAnsi(caption));
}

void Window::SetText(const std::string& caption) {
  lText_->setText(FromAnsi(caption));
}

std::string Window::NextCaption() const {
  return ToAnsi(xNext_->text());
}

void Window::SetNextCaption(const std::string& caption) {
  xNext_->setText(FromAnsi(caption));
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
  xOption_.at(index)->setText(FromAnsi(caption));
}

void Window::SetOptionVisible(int index, bool visible) {
  xOption_.at(index)->setVisible(visible);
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
