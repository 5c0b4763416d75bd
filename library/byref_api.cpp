// The by-reference forms of the library (byref.h): the store's own.
#include "databank/caches.h"
#include "databank/lifestate.h"
#include "databank/serial.h"
#include "databank/set.h"
#include "interface/entries.h"
#include "interface/log.h"
#include "interface/paths.h"
#include "pickstep/byref.h"
#include "status/entry_text.h"

namespace pickstep::byref {

// The by-reference parameters pass the caller's own string on, so anything the callee writes into
// it reaches the caller.
void Set(std::string_view databank, std::string_view key, std::string& value) {
  Data::Set(databank, key, value);
}

void AppendSerial(std::string_view databank, std::string_view prefix, std::string& value) {
  Data::AppendSerial(databank, prefix, value);
}

std::string FreeNumberedName(std::string& directory) {
  return Data::FreeNumberedName(directory);
}

void ForgetCached(std::string& text) {
  Data::ForgetCached(text);
}

// Like the File function, this may rewrite name to the completed path, except when the name
// repeats the last one resolved.
std::string ResolveInterfacePath(std::string& name) {
  return File::ResolveInterfacePath(name);
}

void WriteEntry(std::string& name, std::string_view text) {
  File::WriteEntry(name, text);
}

std::string ReadEntry(std::string& name) {
  return File::ReadEntry(name);
}

void DeleteTopEntry(std::string& name) {
  File::DeleteTopEntry(name);
}

// The caller's name holds the completed log path afterwards, for example "STATUS" extended by the
// program's directory in front and ".log" after.
void WriteLog(std::string& name, std::string_view message) {
  File::WriteLog(name, message);
}

std::string PrependSource(std::string& source, std::string_view body) {
  return File::PrependSource(source, body);
}

std::string StripEntryText(std::string& text) {
  return File::StripEntryText(text);
}

}  // namespace pickstep::byref
