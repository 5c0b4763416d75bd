// Fuzzes the databank readers on arbitrary file bytes: Query, CountSeries,
// QueryByLineNumber, LineCount and the serial scans must give the answers
// that the file's lines give, the same again from their caches, and again
// after another program changed the file; no reader may fail on a readable
// file. CountSeries must also leave exactly what one query per member
// leaves: count, log, caches and file. Input: a flag byte, a line number, a
// key, then the file's bytes (with flag 32 and one more byte, behind a
// filler line that ends near the end of a read block; with flag 64, behind
// a filler line too long for the count to read the file whole).
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>

#include "databank/lines.h"
#include "databank/query.h"
#include "databank/serial.h"
#include "databank/series_lines.h"
#include "databank/state.h"
#include "databank/text.h"
#include "fuzz/fuzz_world.h"
#include "platform/failure.h"
#include "tests/support/member_count.h"

namespace {

constexpr const char* kName = "read.db";

using fuzz::Model;

int32_t ReferenceCount(const Model& r) {
  if (r.lines().empty()) return 0;
  return static_cast<int32_t>(r.lines().size()) - (r.lines().back().empty() ? 1 : 0);
}

text::TextPair ReferencePair(const Model& r, int32_t number) {
  if (number < 1 || static_cast<size_t>(number) > r.lines().size()) return {};
  std::string_view line = r.lines()[static_cast<size_t>(number) - 1];
  size_t eq = line.find('=');
  if (eq == std::string_view::npos) return {};
  return {text::Trim(line.substr(0, eq)), text::Trim(line.substr(eq + 1))};
}

bool Contains(std::string_view hay, std::string_view needle) {
  if (hay.empty()) return false;
  return text::Upper(hay).find(text::Upper(needle)) != std::string::npos;
}

std::string ReferenceFindEntry(const Model& r, std::string_view search) {
  std::string found;
  for (std::string_view line : r.lines()) {
    size_t eq = line.find('=');
    if (eq != std::string_view::npos && Contains(line.substr(eq + 1), text::TrimView(search)))
      found = text::Trim(line.substr(0, eq));
  }
  return found;
}

std::string ReferenceFindSerial(const Model& r, std::string_view prefix, std::string_view value) {
  std::string found;
  for (std::string_view line : r.lines()) {
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view key = text::TrimView(line.substr(0, eq));
    if (text::Upper(text::TrimView(line.substr(eq + 1))) == text::Upper(text::TrimView(value)) &&
        Contains(key, text::TrimView(prefix)))
      found = std::string(key);
  }
  return found;
}

// Each check reads the file afresh: a Query of a key whose value is empty
// takes that line out of the file.
void CheckLines(const std::string& host, int32_t number) {
  const Model r(fuzz::ReadHost(host));
  for (int round = 0; round < 2; ++round) {  // the second answers from the caches
    text::TextPair pair = Data::QueryByLineNumber(kName, number);
    fuzz::Check(pair == ReferencePair(r, number), "QueryByLineNumber", pair.first);
    fuzz::Check(Data::LineCount(kName) == ReferenceCount(r), "LineCount");
  }
  if (!r.lines().empty()) {
    int32_t last = static_cast<int32_t>(r.lines().size());
    fuzz::Check(Data::QueryByLineNumber(kName, last) == ReferencePair(r, last),
                "QueryByLineNumber of the last line");
  }
}

void CheckQuery(const std::string& host, std::string_view key) {
  const Model r(fuzz::ReadHost(host));
  std::string expected = r.Value(key);
  for (int round = 0; round < 2; ++round) {
    std::string value = Data::Query(kName, key);
    fuzz::Check(key.empty() ? value.empty() : value == expected, "Query", key);
  }
}

void CheckSerials(const std::string& host, std::string_view prefix, std::string_view value) {
  const Model r(fuzz::ReadHost(host));
  fuzz::Check(Data::FindEntry(kName, value) == ReferenceFindEntry(r, value), "FindEntry", value);
  std::string serial = Data::FindSerial(kName, prefix, value);
  fuzz::Check(serial == ReferenceFindSerial(r, prefix, value), "FindSerial", serial);
  try {
    Data::FindSerialNumber(kName, prefix, value);
  } catch (const platform::Failure& failure) {
    // A member number beyond 32 bits is refused, and says so.
    fuzz::Check(!failure.operation().empty() && !failure.reason().empty(),
                "FindSerialNumber failure names its operation and reason", failure.what());
  }
  int32_t n = 1;
  while (!r.Value(std::string(prefix) + std::to_string(n)).empty()) ++n;
  fuzz::Check(Data::CountSeries(kName, prefix) == n, "CountSeries", prefix);
}

// A signature as a count's outcome shows it: the file's own before or
// after the count by name, as those differ between two runs that rebuild it.
std::string Shown(const Data::FileSignature& signature, const std::string& before,
                  const std::string& after) {
  std::string text = signature.Text();
  if (text == before) return "before";
  if (text == after) return "after";
  return text;
}

std::string SignatureText(const std::string& host) {
  struct stat st;
  if (::stat(host.c_str(), &st) != 0) return "none";
  Data::FileSignature signature{
      static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
      static_cast<uint64_t>(st.st_size), st.st_dev, st.st_ino};
  return signature.Text();
}

// What a count leaves behind: its result, the log lines it wrote (without
// their time stamps), every cache ring and the file.
std::string Outcome(const std::string& result, const std::string& host, size_t logFrom,
                    const std::string& before) {
  const std::string after = SignatureText(host);
  std::string outcome = result + "\n";
  std::string log = fuzz::ReadHost(fuzz::ProgramFile("Database_IO.log"));
  for (size_t at = logFrom; at < log.size();) {
    size_t end = log.find("\r\n", at);
    if (end == std::string::npos) end = log.size();
    std::string_view line(log.data() + at, end - at);
    size_t bar = line.find("| ");
    outcome += std::string(bar == std::string_view::npos ? line : line.substr(bar + 2)) + "\n";
    at = end + 2;
  }
  const Data::Caches& c = Data::state().caches;
  for (const auto* ring : {&c.write, &c.read}) {
    outcome += std::to_string(ring->index) + "\n";
    for (const Data::ValueSlot& slot : ring->slots) {
      outcome += slot.databank + "|" + Shown(slot.signature, before, after) + "|" + slot.key + "|" +
                 slot.value + "\n";
    }
  }
  outcome += std::to_string(c.seriesCount.index) + "\n";
  for (const Data::SeriesCountSlot& slot : c.seriesCount.slots) {
    outcome += slot.databank + "|" + Shown(slot.signature, before, after) + "|" + slot.prefix +
               "|" + std::to_string(slot.count) + "\n";
  }
  return outcome + fuzz::ReadHost(host);
}

template <class Counter>
std::string Count(Counter count, std::string_view prefix, const std::string& host) {
  const size_t logFrom = fuzz::ReadHost(fuzz::ProgramFile("Database_IO.log")).size();
  const std::string before = SignatureText(host);
  std::string result;
  try {
    result = std::to_string(count(kName, prefix));
  } catch (const platform::Failure& failure) {
    result = failure.what();
  }
  return Outcome(result, host, logFrom, before);
}

// The count and the count by queries, from the same file (the same inode,
// kept under a second name meanwhile) and the same module state.
void CheckCountAgainstQueries(const std::string& host, std::string_view prefix) {
  const std::string kept = host + ".kept", logHost = fuzz::ProgramFile("Database_IO.log");
  const Data::State state = Data::state();
  struct stat st;
  const bool logged = ::stat(logHost.c_str(), &st) == 0;
  const std::string log = fuzz::ReadHost(logHost);
  fuzz::RemoveHost(kept);
  if (::link(host.c_str(), kept.c_str()) != 0) return;
  const std::string byQueries = Count(Data::CountSeriesByQueries, prefix, host);
  // A rebuild put a new file in its place; the file as it was comes back.
  if (std::rename(kept.c_str(), host.c_str()) != 0) return;
  fuzz::RemoveHost(kept);
  Data::state() = state;
  if (logged) {
    fuzz::WriteHost(logHost, log);
  } else {
    fuzz::RemoveHost(logHost);
  }
  const std::string once = Count(Data::CountSeries, prefix, host);
  fuzz::Check(once == byQueries, "CountSeries as one query per member",
              once + "\n----\n" + byQueries);
}

void CheckAll(const std::string& host, int32_t number, std::string_view key) {
  CheckLines(host, number);
  // A key that the file holds, so the fuzzer need not guess one.
  const Model r(fuzz::ReadHost(host));
  if (!r.lines().empty()) {
    std::string_view line = r.lines()[static_cast<uint32_t>(number) % r.lines().size()];
    size_t eq = line.find('=');
    if (eq != std::string_view::npos) {
      std::string lineKey(line.substr(0, eq));
      CheckQuery(host, lineKey);
      CheckSerials(host, lineKey, line.substr(eq + 1));
    }
  }
  CheckQuery(host, key);
  CheckSerials(host, key, key);
  CheckCountAgainstQueries(host, key);
  // The series of a key that the file holds: its key without the digits
  // at its end.
  if (!r.lines().empty()) {
    std::string_view line = r.lines()[static_cast<uint32_t>(number) % r.lines().size()];
    std::string_view series = text::TrimView(line.substr(0, line.find('=')));
    while (!series.empty() && series.back() >= '0' && series.back() <= '9') series.remove_suffix(1);
    CheckCountAgainstQueries(host, series);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  fuzz::ResetModules();
  uint8_t flags = input.ConsumeIntegral<uint8_t>();
  fuzz::SetStoreSwitches(flags);
  int32_t number = input.ConsumeIntegralInRange<int32_t>(-2, 1000);
  if (flags & 8) number = (flags & 16) ? INT32_MAX : INT32_MIN;
  std::string key = input.ConsumeRandomLengthString(64);
  uint8_t shift = (flags & 32) ? input.ConsumeIntegral<uint8_t>() : 0;
  std::string bytes = input.ConsumeRemainingBytesAsString();
  if (flags & 32) bytes = fuzz::AcrossReadBlocks(bytes, shift);
  if (flags & 64) bytes = std::string(Data::kMostWholeReadBytes, 'f') + "\r\n" + bytes;

  std::string host = fuzz::ProgramFile(kName);
  fuzz::WriteHost(host, bytes);
  CheckAll(host, number, key);
  // Another program rewrites the databank; no cached answer may outlive that.
  fuzz::WriteHost(host, fuzz::ReadHost(host) + "\r\n" + key + "=changed");
  CheckLines(host, number);
  CheckQuery(host, key);
  return 0;
}
