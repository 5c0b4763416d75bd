// The interface-file calls of the library (entries.h).
#include "interface/entries.h"
#include "interface/paths.h"
#include "pickstep/entries.h"
#include "status/entry_text.h"

namespace pickstep {

void InitInterfaceAccess() {
  File::InitInterfaceAccess();
}

// The by-reference form completes a bare name in place to the program's directory, so it gets a
// copy, and the completed path comes back only as the result.
std::string ResolveInterfacePath(std::string_view name) {
  std::string text(name);
  return File::ResolveInterfacePath(text);
}

std::string InterfaceSwapName(std::string_view name) {
  return File::InterfaceSwapName(name);
}

// The name is copied for the same reason: the store may complete it in place.
void WriteEntry(std::string_view name, std::string_view text) {
  std::string file(name);
  File::WriteEntry(file, text);
}

std::string ReadEntry(std::string_view name) {
  std::string file(name);
  return File::ReadEntry(file);
}

void DeleteTopEntry(std::string_view name) {
  std::string file(name);
  File::DeleteTopEntry(file);
}

// beforeRemoval sees the taken texts while they are still in the file, so a throw from it leaves
// every entry there.
std::vector<std::string> TakeEntries(std::string_view name, size_t count,
                                     const BeforeRemoval& beforeRemoval) {
  std::string file(name);
  return File::TakeEntries(file, count, beforeRemoval);
}

std::vector<std::string> TakeAllEntries(std::string_view name, const BeforeRemoval& beforeRemoval) {
  std::string file(name);
  return File::TakeAllEntries(file, beforeRemoval);
}

std::string PrependSource(std::string_view source, std::string_view body) {
  std::string sender(source);
  return File::PrependSource(sender, body);
}

// The copy takes the in-place loss of one leading and one trailing CR LF.
std::string StripEntryText(std::string_view text) {
  std::string entry(text);
  return File::StripEntryText(entry);
}

TextPair ParseSource(std::string_view text) {
  return File::ParseSource(text);
}

}  // namespace pickstep
