// bench_page_turn RESULT TURNS: the wizard's page turn as a user meets it,
// from the click on Next to the next page painted, beside the least a Qt
// window does after a click: a minimal window whose one label changes its
// text. The wizard runs the full start-up on the bundled four-step example
// script (logs on, as pickstep runs), then turns from step 1 to step 3 and
// goes back untimed, over and over; a turn is Prog's writes, its count of
// the steps and the next page's reads, and the repaint. The two windows are
// clicked in turn; RESULT gets the median seconds of the wizard's turn, the
// minimal window's, and of the two parts of the wizard's turn: the click
// (the engine's work, which sets the page's texts) and the repaint.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/window/window.h"
#include "app/wizard.h"
#include "pickstep/program.h"

namespace {

// Tells when a widget of a window has been painted.
class PaintWatch : public QObject {
 public:
  explicit PaintWatch(const QWidget* window) : window_(window) {}
  bool painted = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == window_)
      painted = true;
    return QObject::eventFilter(watched, event);
  }

 private:
  const QWidget* window_;
};

struct TurnTimes {
  double click;  // the click itself: for the wizard, the engine's whole work
  double paint;  // from then to the window painted
};

// Clicks the button and lets the event loop run until its window has been
// painted again.
TurnTimes Turn(PaintWatch& watch, QPushButton* button) {
  watch.painted = false;
  auto start = std::chrono::steady_clock::now();
  button->click();
  auto clicked = std::chrono::steady_clock::now();
  while (!watch.painted) QCoreApplication::processEvents();
  auto painted = std::chrono::steady_clock::now();
  return {std::chrono::duration<double>(clicked - start).count(),
          std::chrono::duration<double>(painted - clicked).count()};
}

double Median(std::vector<double> samples) {
  std::nth_element(samples.begin(), samples.begin() + static_cast<long>(samples.size() / 2),
                   samples.end());
  return samples[samples.size() / 2];
}

// The least window that turns a page: one label whose text a click changes.
class MinimalWindow : public QWidget {
 public:
  explicit MinimalWindow(QSize size) {
    setWindowTitle(QStringLiteral("Minimal"));
    setFixedSize(size);
    label_.setGeometry(20, 20, 300, 40);
    click.setGeometry(20, 300, 100, 30);
    QObject::connect(&click, &QPushButton::clicked, [this] {
      label_.setText(label_.text() == QLatin1String("Page one") ? QStringLiteral("Page two")
                                                                : QStringLiteral("Page one"));
    });
  }
  QPushButton click{QStringLiteral("Next"), this};

 private:
  QLabel label_{QStringLiteral("Page one"), this};
};

struct TurnSamples {
  std::vector<double> wizard, engine, repaint, minimal;
};

// From step 1 to 3 and back: Back on the last page, which Next turns into
// "Finnish", would close the wizard. Only the forward turns are timed.
TurnSamples TimeTurns(Window& wizard, PaintWatch& wizardPainted, MinimalWindow& minimal,
                      PaintWatch& minimalPainted, int turns) {
  auto* next = wizard.findChild<QPushButton*>(QStringLiteral("xNext"));
  auto* back = wizard.findChild<QPushButton*>(QStringLiteral("xBack"));
  Turn(wizardPainted, next);  // from the introduction to step 1
  TurnSamples samples;
  while (static_cast<int>(samples.wizard.size()) < turns) {
    for (int step = 1; step < 3; ++step) {
      TurnTimes turn = Turn(wizardPainted, next);
      samples.wizard.push_back(turn.click + turn.paint);
      samples.engine.push_back(turn.click);
      samples.repaint.push_back(turn.paint);
      TurnTimes minimalTurn = Turn(minimalPainted, &minimal.click);
      samples.minimal.push_back(minimalTurn.click + minimalTurn.paint);
    }
    for (int step = 3; step > 1; --step) Turn(wizardPainted, back);
  }
  return samples;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const int turns = std::atoi(argv[2]);
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  pickstep::StartProgram(1, argv);  // no script named: Default.txt

  Window wizard;
  Wizard::Load(wizard);
  if (wizard.IsUnloaded()) return 1;
  MinimalWindow minimal(wizard.size());
  minimal.show();

  PaintWatch wizardPainted(&wizard), minimalPainted(&minimal);
  app.installEventFilter(&wizardPainted);
  app.installEventFilter(&minimalPainted);
  wizard.update();
  minimal.update();
  while (!wizardPainted.painted || !minimalPainted.painted) QCoreApplication::processEvents();

  TurnSamples samples = TimeTurns(wizard, wizardPainted, minimal, minimalPainted, turns);
  if (wizard.IsUnloaded()) return 1;

  FILE* result = std::fopen(argv[1], "w");
  if (!result) return 3;
  std::fprintf(result, "%.9g %.9g %.9g %.9g\n", Median(samples.wizard), Median(samples.minimal),
               Median(samples.engine), Median(samples.repaint));
  return std::fclose(result) == 0 ? 0 : 3;
}
