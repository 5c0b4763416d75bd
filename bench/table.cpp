/*
 * Turns Google Benchmark runs into one Markdown table. Collector::ReportRuns keeps, per base
 * benchmark name, the least time per iteration over its repetitions and the least value of each
 * counter, and records failures apart. Seconds and Counter then answer empty for a benchmark that
 * failed or never ran. Rows and Notes are shared lists that the benchmark areas fill before
 * PrintTable reads them, so rows print in the order they were added. PrintTable resolves each
 * Row's Figures through the collector, prints them to about three significant digits, and judges
 * each row's targets with Verdict.
 */
#include "bench/table.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include <sched.h>
#include <unistd.h>

namespace bench {
namespace {

// The name a benchmark was registered under, without the suffixes that
// repetitions and manual time add.
std::string BaseName(const std::string& name) {
  // Everything from the first '/' on is cut, so "x/repeats:5" becomes "x" and every repetition of
  // one benchmark shares one key; a name with no '/' comes back whole, since substr up to npos
  // takes the rest.
  return name.substr(0, name.find('/'));
}

std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string ThreeDigits(double value) {
  // Picks decimals by size: 123.4 gives "123", 12.34 gives "12.3", 1.234 gives "1.23"; values of
  // 1000 or more keep all their integer digits.
  if (value >= 100) return Format("%.0f", value);
  if (value >= 10) return Format("%.1f", value);
  return Format("%.2f", value);
}

std::string ShowTime(double seconds) {
  // The unit is chosen so that the number stays below 1000, e.g. 2.5e-5 s is shown as "25.0 µs".
  if (seconds < 1e-6) return ThreeDigits(seconds * 1e9) + " ns";
  if (seconds < 1e-3) return ThreeDigits(seconds * 1e6) + " µs";
  if (seconds < 1) return ThreeDigits(seconds * 1e3) + " ms";
  return ThreeDigits(seconds) + " s";
}

std::string Show(Unit unit, std::optional<double> value) {
  if (!value) return "";
  // Bytes are shown in MiB, so 1048576 becomes "1.00 MiB".
  if (unit == Unit::kBytes) return ThreeDigits(*value / (1024.0 * 1024.0)) + " MiB";
  if (unit == Unit::kFactor) return ThreeDigits(*value) + "×";
  return ShowTime(*value);
}

std::string ShowRatio(std::optional<double> a, std::optional<double> b) {
  // Empty when either figure is missing or the divisor is not positive, so no division by zero
  // reaches the table.
  if (!a || !b || *b <= 0) return "";
  return ThreeDigits(*a / *b) + "×";
}

std::string MiB(double bytes) {
  return ThreeDigits(bytes / (1024.0 * 1024.0)) + " MiB";
}

std::string TargetText(const Row& row) {
  std::string text;
  // Joins parts with ", " only once a first part is in place.
  auto add = [&text](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
  // Both bounds give a range such as "1.00–3.00× floor" and a maximum alone gives "≤3.00× floor";
  // a minimum without a maximum adds no floor text here, though Verdict still checks it.
  if (row.minOverFloor && row.maxOverFloor) {
    add(ThreeDigits(*row.minOverFloor) + "–" + ThreeDigits(*row.maxOverFloor) + "× floor");
  } else if (row.maxOverFloor) {
    add("≤" + ThreeDigits(*row.maxOverFloor) + "× floor");
  }
  if (row.minSimpleIniOver) add("SimpleIni ≥" + ThreeDigits(*row.minSimpleIniOver) + "×");
  if (row.minInihOver) add("inih ≥" + ThreeDigits(*row.minInihOver) + "×");
  if (row.maxStore) add("<" + MiB(*row.maxStore));
  return text;
}

// "yes", "NO", "" without a target, "?" when a figure it needs is missing.
std::string Verdict(const Row& row, std::optional<double> floor, std::optional<double> store,
                    std::optional<double> simpleIni, std::optional<double> inih) {
  // any: some target applies; missing: a figure that an applicable target needs is absent, or its
  // divisor is not positive; holds: every ratio that could be checked passed.
  bool any = false, missing = false, holds = true;
  auto check = [&](bool applies, std::optional<double> a, std::optional<double> b, auto test) {
    if (!applies) return;
    any = true;
    if (!a || !b || *b <= 0) {
      missing = true;
      return;
    }
    // Each test is given the ratio a ÷ b, and one failing target makes the row fail for good.
    holds = holds && test(*a / *b);
  };
  check(row.maxOverFloor.has_value(), store, floor,
        [&](double r) { return r <= *row.maxOverFloor; });
  check(row.minOverFloor.has_value(), store, floor,
        [&](double r) { return r >= *row.minOverFloor; });
  check(row.minSimpleIniOver.has_value(), simpleIni, store,
        [&](double r) { return r >= *row.minSimpleIniOver; });
  check(row.minInihOver.has_value(), inih, store, [&](double r) { return r >= *row.minInihOver; });
  // Dividing by 1.0 passes the store's raw value through the same check, for the byte limit.
  check(row.maxStore.has_value(), store, std::optional<double>(1.0),
        [&](double v) { return v < *row.maxStore; });
  if (!any) return "";
  // A failing target outranks a missing figure, so "NO" is printed even when another target reads
  // "?".
  if (!holds) return "NO";
  return missing ? "?" : "yes";
}

// The cores this process may run on, as nproc counts them.
int Cores() {
  // pid 0 asks for this process's affinity mask; if that call fails, the count of online
  // processors is used instead.
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) != 0)
    return static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
  return CPU_COUNT(&set);
}

std::string Today() {
  std::time_t now = std::time(nullptr);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d", std::localtime(&now));
  return text;
}

}  // namespace

void Collector::ReportRuns(const std::vector<Run>& runs) {
  for (const Run& run : runs) {
    // Only per-iteration runs count; aggregate runs that the library adds are skipped.
    if (run.run_type != Run::RT_Iteration) continue;
    std::string name = BaseName(run.benchmark_name());
    if (run.error_occurred) {
      // An error on any repetition hides the benchmark from Seconds and Counter, even if other
      // repetitions succeeded.
      errors_[name] = run.error_message;
      continue;
    }
    // Skips runs with no iterations, which also keeps the division below from being by zero.
    if (run.iterations <= 0) continue;
    // A benchmark that reports its median time is judged by it.
    auto median = run.counters.find("median");
    // For example, 0.3 s accumulated over 1000 iterations gives 0.3 ms when no "median" counter
    // was reported.
    double seconds = median != run.counters.end()
                         ? median->second.value
                         : run.real_accumulated_time / static_cast<double>(run.iterations);
    auto [at, fresh] = seconds_.emplace(name, seconds);
    // The first repetition inserts its time and later ones keep the smaller, so the figure is the
    // best repetition.
    if (!fresh) at->second = std::min(at->second, seconds);
    for (const auto& [counter, value] : run.counters) {
      // Every counter, "median" included, also keeps its least value over repetitions.
      auto [slot, first] = counters_[name].emplace(counter, value.value);
      if (!first) slot->second = std::min(slot->second, value.value);
    }
  }
}

std::optional<double> Collector::Seconds(const std::string& name) const {
  if (errors_.count(name)) return std::nullopt;
  auto at = seconds_.find(name);
  if (at == seconds_.end()) return std::nullopt;
  return at->second;
}

std::optional<double> Collector::Counter(const std::string& name,
                                         const std::string& counter) const {
  if (errors_.count(name)) return std::nullopt;
  auto at = counters_.find(name);
  if (at == counters_.end()) return std::nullopt;
  auto value = at->second.find(counter);
  if (value == at->second.end()) return std::nullopt;
  return value->second;
}

std::vector<Row>& Rows() {
  static std::vector<Row> rows;
  return rows;
}

Row& AddRow(std::string label, Unit unit) {
  // The returned reference points into the vector, so a later AddRow or push_back may move it; set
  // the row's fields before adding another row.
  return Rows().emplace_back(std::move(label), unit);
}

std::vector<std::string>& Notes() {
  static std::vector<std::string> notes;
  return notes;
}

void PrintTable(const Collector& collector, std::ostream& out, int repetitions) {
  // Resolves a Figure: an empty name is no figure; the figure's counter or time is scaled, then
  // divided by the per figure, which must be present and positive. For example, a counter of 2e6
  // over a per time of 0.5 s gives 4e6.
  auto value = [&collector](const Figure& figure) -> std::optional<double> {
    if (figure.name.empty()) return std::nullopt;
    std::optional<double> v = figure.counter.empty()
                                  ? collector.Seconds(figure.name)
                                  : collector.Counter(figure.name, figure.counter);
    if (v) *v *= figure.scale;
    if (v && !figure.perName.empty()) {
      std::optional<double> per = figure.perCounter.empty()
                                      ? collector.Seconds(figure.perName)
                                      : collector.Counter(figure.perName, figure.perCounter);
      v = per && *per > 0 ? std::optional<double>(*v / *per) : std::nullopt;
    }
    return v;
  };
  out << "Pickstep benchmarks, " << Today() << ", " << Cores()
      << " cores (nproc); each time the median of its iterations, the best of " << repetitions
      << " repetitions, all from this one run.\n\n";
  out << "| row | floor | store | ×floor | store, log on | ×floor | SimpleIni | ÷store | inih | "
         "÷store | target | holds |\n";
  out << "|---|--:|--:|--:|--:|--:|--:|--:|--:|--:|---|---|\n";
  for (const Row& row : Rows()) {
    auto floor = value(row.floor), store = value(row.store), logged = value(row.storeLogged);
    // The log-on ratio uses the row's own logged floor when one is named, otherwise the plain
    // floor.
    auto loggedFloor = row.floorLogged.name.empty() ? floor : value(row.floorLogged);
    auto simpleIni = value(row.simpleIni), inih = value(row.inih);
    out << "| " << row.label << " | " << Show(row.unit, floor) << " | " << Show(row.unit, store)
        << " | " << ShowRatio(store, floor) << " | " << Show(row.unit, logged) << " | "
        << ShowRatio(logged, loggedFloor) << " | " << Show(row.unit, simpleIni) << " | "
        << ShowRatio(simpleIni, store) << " | " << Show(row.unit, inih) << " | "
        << ShowRatio(inih, store) << " | " << TargetText(row) << " | "
        << Verdict(row, floor, store, simpleIni, inih) << " |\n";
  }
  out << "\nEach store figure is timed in turn with its floor within every iteration (the log-on "
         "column with a floor of its own), so each ratio comes from the same moments of the "
         "machine; times differ between runs and machines, ratios are what to compare. "
         "SimpleIni and inih: ÷store is their time over the store's.\n";
  for (const std::string& note : Notes()) out << note << "\n";
  // Failures are listed under the notes, one per benchmark name.
  for (const auto& [name, message] : collector.errors())
    out << "FAILED " << name << ": " << message << "\n";
}

}  // namespace bench
