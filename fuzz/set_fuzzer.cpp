// Fuzzes Set on arbitrary file bytes, keys and values. Whatever method Set
// takes, every other entry of the databank must read as before (the value
// of its key's first line), the key must read as the value written, and a
// key or value that Set refuses (a line break in either, an "=" in the key,
// which no reader could find again) must leave the file byte for byte as it
// was. A rebuild may drop blank lines, lines without a key and lines with
// empty values (and lines ending with "=", however long their value), so
// entries are compared, not bytes. Input: a flag byte, the key, the value,
// then the file's bytes (with flag 32 and one more byte, behind a filler
// line that ends near the end of a read block).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "databank/query.h"
#include "databank/set.h"
#include "databank/state.h"
#include "databank/text.h"
#include "fuzz/fuzz_world.h"
#include "platform/failure.h"

namespace {

constexpr const char* kName = "set.db";

bool HasLineBreak(std::string_view s) {
  return s.find_first_of("\r\n") != std::string_view::npos;
}

// Every entry of before, other than key's, reads the same in after.
void CheckOthersKept(const fuzz::Model& before, const fuzz::Model& after, std::string_view key) {
  for (const fuzz::Entry& entry : before.Entries()) {
    if (text::SameKey(entry.key, key)) continue;
    std::string now = after.Value(entry.key);
    fuzz::Check(now == entry.value, "another entry changed", entry.key + " = " + now);
  }
}

void CheckOne(const std::string& host, const std::string& key, std::string value) {
  const fuzz::Model before(fuzz::ReadHost(host));
  std::string original = value;
  try {
    Data::Set(kName, key, value);
  } catch (const platform::Failure& failure) {
    fuzz::Check(HasLineBreak(key) || HasLineBreak(value) || key.find('=') != std::string::npos,
                "Set failed", failure.what());
    fuzz::Check(
        failure.operation() == "Set" && !failure.path().empty() && !failure.reason().empty(),
        "Set's refusal names operation, path and reason", failure.what());
    fuzz::Check(fuzz::ReadHost(host) == before.bytes(), "a refused Set changed the file");
    return;
  }
  const fuzz::Model after(fuzz::ReadHost(host));
  if (text::TrimView(key).empty()) {
    fuzz::Check(after.bytes() == before.bytes(), "Set with a blank key changed the file");
    return;
  }
  fuzz::Check(!HasLineBreak(key) && !HasLineBreak(original), "Set took a line break");
  fuzz::Check(key.find('=') == std::string::npos, "Set took a key holding \"=\"", key);
  fuzz::Check(text::TrimView(value) == text::TrimView(original) &&
                  value.compare(0, original.size(), original) == 0,
              "Set changed the value beyond padding it", value);
  CheckOthersKept(before, after, key);
  std::string stored = after.Value(key);
  fuzz::Check(text::Upper(stored) == text::Upper(text::TrimView(original)),
              "the key does not read as written", stored);
  std::string queried = Data::Query(kName, key);
  fuzz::Check(text::Upper(queried) == text::Upper(stored), "Query disagrees with the file",
              queried);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  fuzz::ResetModules();
  uint8_t flags = input.ConsumeIntegral<uint8_t>();
  fuzz::SetStoreSwitches(flags);
  std::string key = input.ConsumeRandomLengthString(48);
  std::string value = input.ConsumeRandomLengthString(48);
  uint8_t shift = (flags & 32) ? input.ConsumeIntegral<uint8_t>() : 0;
  std::string bytes = input.ConsumeRemainingBytesAsString();
  if (flags & 32) bytes = fuzz::AcrossReadBlocks(bytes, shift);

  std::string host = fuzz::ProgramFile(kName);
  if (flags & 8) {
    fuzz::RemoveHost(host);  // Set on a databank that does not exist yet
  } else {
    fuzz::WriteHost(host, bytes);
  }
  CheckOne(host, key, value);
  // The same write again (answered from the write cache or skipped), then a
  // write of another value to the key.
  CheckOne(host, key, value);
  CheckOne(host, key, (flags & 16) ? std::string() : value + "x");
  return 0;
}
