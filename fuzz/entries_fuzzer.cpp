// Fuzzes the interface-file entry reader and the entry texts: ReadEntry must
// give the lines of the first entry, DeleteTopEntry must keep every line
// from the second boundary on, and ParseSource must take any text apart or
// refuse it with a failure that names its operation and reason; a source
// line made by PrependSource must parse back to its source and body.
// Input: a flag byte, a source, a body, then the interface file's bytes.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "databank/text.h"
#include "fuzz/fuzz_world.h"
#include "interface/entries.h"
#include "interface/state.h"
#include "platform/failure.h"
#include "status/entry_text.h"

namespace {

constexpr const char* kName = "fuzz.ifc";

bool IsBoundary(std::string_view line) {
  return line.starts_with("---");
}

std::string ReferenceFirstEntry(std::string_view bytes) {
  std::string result;
  bool metBoundary = false;
  for (std::string_view line : fuzz::SplitLines(bytes)) {
    if (IsBoundary(line)) {
      if (metBoundary) break;
      metBoundary = true;
      continue;
    }
    result.append(line);
    result += "\r\n";
  }
  return result;
}

std::string ReferenceAfterDelete(std::string_view bytes) {
  std::string result;
  int boundaries = 0;
  for (std::string_view line : fuzz::SplitLines(bytes)) {
    if (boundaries < 2 && IsBoundary(line)) ++boundaries;
    if (boundaries < 2) continue;
    result.append(line);
    result += "\r\n";
  }
  return result;
}

// ParseSource on any text: a pair, or a refusal that says why.
void ParseAnything(std::string_view entry) {
  try {
    text::TextPair pair = File::ParseSource(entry);
    if (text::Upper(entry.substr(0, 10)) != "SET SOURCE")
      fuzz::Check(pair.second == entry, "ParseSource changed a text without source line");
  } catch (const platform::Failure& failure) {
    fuzz::Check(failure.operation() == "ParseSource" && !failure.reason().empty(),
                "ParseSource's refusal names its operation and reason", failure.what());
  }
}

std::string WithoutOuterLineBreaks(std::string_view body) {
  std::string_view b = text::TrimView(body);
  if (b.starts_with("\r\n")) b.remove_prefix(2);
  if (b.ends_with("\r\n")) b.remove_suffix(2);
  return std::string(b);
}

void CheckSourceRoundTrip(std::string source, std::string_view body) {
  // A source line ends at its first CR LF, so a source cannot hold one.
  for (size_t at; (at = source.find("\r\n")) != std::string::npos;) source.erase(at, 1);
  std::string entry = File::PrependSource(source, body);
  if (text::TrimView(body).empty()) {
    fuzz::Check(entry.empty(), "PrependSource of a blank body");
    return;
  }
  text::TextPair pair = File::ParseSource(entry);
  fuzz::Check(pair.first == text::Trim(source), "source did not come back", pair.first);
  fuzz::Check(pair.second == WithoutOuterLineBreaks(body), "body did not come back", pair.second);
}

// The file's first entry as ReadEntry gives it, and the file after
// DeleteTopEntry, against the reference readings of its bytes.
void CheckReadAndDelete(const std::string& bytes) {
  std::string host = fuzz::ProgramFile(kName);
  fuzz::WriteHost(host, bytes);
  std::string name = kName;
  std::string first = File::ReadEntry(name);
  fuzz::Check(first == ReferenceFirstEntry(bytes), "ReadEntry", first);
  ParseAnything(first);
  ParseAnything(bytes);
  std::string stripped = first;
  File::StripEntryText(stripped);

  name = kName;
  File::DeleteTopEntry(name);
  std::string rest = fuzz::ReadHost(host);
  fuzz::Check(rest == ReferenceAfterDelete(bytes), "DeleteTopEntry", rest);
}

// An entry written to a new file reads back as its text's lines.
void CheckFreshEntry(std::string source, std::string_view body) {
  std::string entry = File::PrependSource(source, body);
  std::string other = fuzz::ProgramFile("fresh.ifc");
  fuzz::RemoveHost(other);
  std::string name = "fresh.ifc";
  File::WriteEntry(name, entry);
  std::string written = fuzz::ReadHost(other);
  if (entry.empty()) {
    fuzz::Check(written.empty(), "WriteEntry of a blank text wrote");
    return;
  }
  fuzz::Check(
      written.starts_with("--- Entry by BXQ Default on ") && written.ends_with(entry + "\r\n"),
      "WriteEntry's layout", written);
  name = "fresh.ifc";
  fuzz::Check(File::ReadEntry(name) == ReferenceFirstEntry(written), "entry read back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  fuzz::ResetModules();
  uint8_t flags = input.ConsumeIntegral<uint8_t>();
  File::state().InterfaceLogOn = flags & 1;
  std::string source = input.ConsumeRandomLengthString(32);
  std::string body = input.ConsumeRandomLengthString(128);
  std::string bytes = input.ConsumeRemainingBytesAsString();

  CheckReadAndDelete(bytes);
  CheckSourceRoundTrip(source, body);
  if (flags & 2) CheckFreshEntry(source, body);
  return 0;
}
