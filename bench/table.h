// The one table of a benchmark run. Every benchmark reports to a collector
// instead of the console; the collector keeps, per benchmark, the best of its
// repetitions (the least disturbed by other work on a shared machine). The
// rows then set each figure of the store beside its floor and its peers from
// this same run, with the ratios and whether each target holds.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace bench {

class Collector : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override;

  // Seconds per iteration, or a counter, of a benchmark by its name; empty
  // when it did not run or failed.
  std::optional<double> Seconds(const std::string& name) const;
  std::optional<double> Counter(const std::string& name, const std::string& counter) const;
  // Failures, by benchmark name.
  const std::map<std::string, std::string>& errors() const { return errors_; }

 private:
  std::map<std::string, double> seconds_;
  std::map<std::string, std::map<std::string, double>> counters_;
  std::map<std::string, std::string> errors_;
};

// One figure of a row: a benchmark's time per iteration (or the counter
// named), times scale, or divided by another benchmark's time.
struct Figure {
  Figure() = default;
  Figure(std::string name_, double scale_ = 1, std::string counter_ = "")
      : name(std::move(name_)), scale(scale_), counter(std::move(counter_)) {}
  std::string name;
  double scale = 1;
  std::string counter;
  // When set, the figure is divided by this benchmark's time (or counter).
  std::string perName, perCounter;
};

// kFactor: figures that are one time divided by another.
enum class Unit { kTime, kBytes, kFactor };

struct Row {
  explicit Row(std::string label_, Unit unit_ = Unit::kTime)
      : label(std::move(label_)), unit(unit_) {}
  std::string label;
  Unit unit = Unit::kTime;
  Figure floor, store, storeLogged, simpleIni, inih;
  Figure floorLogged;                  // the floor timed beside storeLogged, when it has its own
  std::optional<double> maxOverFloor;  // store ÷ floor at most this
  std::optional<double> minOverFloor;  // and at least this (linearity rows)
  std::optional<double> minSimpleIniOver;  // SimpleIni ÷ store at least this
  std::optional<double> minInihOver;       // inih ÷ store at least this
  std::optional<double> maxStore;          // store itself at most this (bytes)
};

// The rows in table order, and the lines under the table that say what
// each floor is; each area adds its own.
std::vector<Row>& Rows();
// Appends a row and returns it, for its figures and targets to be set.
Row& AddRow(std::string label, Unit unit = Unit::kTime);
std::vector<std::string>& Notes();

// Prints the table (Markdown) and below it what each floor is.
void PrintTable(const Collector& collector, std::ostream& out, int repetitions);

}  // namespace bench
