// The databank calls of the library: databank.h, series.h and store.h over
// the store's own functions, which take the by-reference forms.
#include "databank/caches.h"
#include "databank/lifestate.h"
#include "databank/lines.h"
#include "databank/paths.h"
#include "databank/query.h"
#include "databank/serial.h"
#include "databank/set.h"
#include "databank/swap.h"
#include "pickstep/databank.h"
#include "pickstep/series.h"
#include "pickstep/store.h"

namespace pickstep {

// Each call hands its views straight to the store's Data function, except where that by-reference
// function may change its string argument. There, a local copy takes the change, so the caller's
// text stays as given.
std::string Query(std::string_view databank, std::string_view key) {
  return Data::Query(databank, key);
}

int32_t CountSeries(std::string_view databank, std::string_view prefix) {
  return Data::CountSeries(databank, prefix);
}

// Data::Set can write the value back padded with spaces to the old value's room, so it gets a
// copy, which is dropped afterwards.
void Set(std::string_view databank, std::string_view key, std::string_view value) {
  std::string written(value);
  Data::Set(databank, key, written);
}

void RemoveEntry(std::string_view databank, std::string_view key) {
  Data::RemoveEntry(databank, key);
}

// Unlike Query, which gives an empty text, a missing databank is a failure here rather than 0.
int32_t LineCount(std::string_view databank) {
  return Data::LineCount(databank);
}

// number counts from 1; a line without "=", a line beyond the end, or a missing databank gives two
// empty texts.
TextPair QueryByLineNumber(std::string_view databank, int32_t number) {
  return Data::QueryByLineNumber(databank, number);
}

void CreateDatabank(std::string_view databank) {
  Data::CreateDatabank(databank);
}

void DeleteDatabank(std::string_view databank) {
  Data::DeleteDatabank(databank);
}

std::string FindEntry(std::string_view databank, std::string_view text) {
  return Data::FindEntry(databank, text);
}

std::string FindSerial(std::string_view databank, std::string_view prefix, std::string_view value) {
  return Data::FindSerial(databank, prefix, value);
}

int32_t FindSerialNumber(std::string_view databank, std::string_view prefix,
                         std::string_view value) {
  return Data::FindSerialNumber(databank, prefix, value);
}

// The copy takes any change AppendSerial makes to the value it wrote.
void AppendSerial(std::string_view databank, std::string_view prefix, std::string_view value) {
  std::string written(value);
  Data::AppendSerial(databank, prefix, written);
}

void SimpleAddSerial(std::string_view databank, std::string_view prefix, std::string_view value,
                     int32_t number) {
  Data::SimpleAddSerial(databank, prefix, value, number);
}

void RemoveSerial(std::string_view databank, std::string_view prefix, std::string_view value) {
  Data::RemoveSerial(databank, prefix, value);
}

void RemoveAllSerials(std::string_view databank, std::string_view prefix) {
  Data::RemoveAllSerials(databank, prefix);
}

void InitDatabankAccess() {
  Data::DataInit();
}

std::string ResolveDatabankPath(std::string_view name) {
  return Data::ResolveDatabankPath(name);
}

std::string KeyOfLine(std::string_view line) {
  return Data::KeyOfLine(line);
}

std::string ValueOfLine(std::string_view line) {
  return Data::ValueOfLine(line);
}

void ClearCaches() {
  Data::ClearCaches();
}

// The store turns the text into its trimmed capitals in place, so it works on the copy.
void ForgetCached(std::string_view databankOrKey) {
  std::string text(databankOrKey);
  Data::ForgetCached(text);
}

std::string AllocateSwap(std::string_view databank) {
  return Data::AllocateSwap(databank);
}

// The store adds a missing trailing backslash to the directory, so it works on folder rather than
// the caller's view.
std::string FreeNumberedName(std::string_view directory) {
  std::string folder(directory);
  return Data::FreeNumberedName(folder);
}

// "Text12" gives 12; a text with no number after its leading letters gives 0.
int32_t NumberAfterLetters(std::string_view text) {
  return Data::NumberAfterLetters(text);
}

}  // namespace pickstep
