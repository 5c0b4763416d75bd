// The C interface (capi.h): databanks, how the store finds its files, and
// serial lists.
#include <cstdlib>
#include <string>

#include "library/capi_guard.h"
#include "pickstep/capi.h"
#include "pickstep/databank.h"
#include "pickstep/series.h"
#include "pickstep/store.h"

using capi::Give;
using capi::Guard;

namespace capi {

// Gives both texts of a pair, or neither: the first is taken back when the
// second cannot follow it.
void GivePair(const pickstep::TextPair& pair, char** first, char** second) {
  // The first copy stays local, so nothing reaches the caller until the second copy also exists.
  char* firstCopy = Give(pair.first);
  try {
    *second = Give(pair.second);
  } catch (...) {
    // Only the first copy exists at this point. Freeing it leaves *first untouched and gives the
    // caller nothing to release.
    std::free(firstCopy);
    throw;
  }
  *first = firstCopy;
}

}  // namespace capi

extern "C" {

// Each pointer in the list is checked non-NULL before the store is touched, and *value is set only
// when Give succeeds.
int pickstep_query(const char* databank, const char* key, char** value) {
  return Guard(__func__, [&] { *value = Give(pickstep::Query(databank, key)); },
               {{"databank", databank}, {"key", key}, {"value", value}});
}

// No result is given back, so only the three texts are checked for NULL.
int pickstep_set(const char* databank, const char* key, const char* value) {
  return Guard(__func__, [&] { pickstep::Set(databank, key, value); },
               {{"databank", databank}, {"key", key}, {"value", value}});
}

int pickstep_remove_entry(const char* databank, const char* key) {
  return Guard(__func__, [&] { pickstep::RemoveEntry(databank, key); },
               {{"databank", databank}, {"key", key}});
}

// The count is written straight into the caller's int32_t with no copy to release.
int pickstep_count_series(const char* databank, const char* prefix, int32_t* count) {
  return Guard(__func__, [&] { *count = pickstep::CountSeries(databank, prefix); },
               {{"databank", databank}, {"prefix", prefix}, {"count", count}});
}

int pickstep_line_count(const char* databank, int32_t* count) {
  return Guard(__func__, [&] { *count = pickstep::LineCount(databank); },
               {{"databank", databank}, {"count", count}});
}

// number is not a pointer and is not checked. key and value come back through GivePair, so the
// caller receives both texts or neither.
int pickstep_query_by_line_number(const char* databank, int32_t number, char** key, char** value) {
  return Guard(__func__,
               [&] { capi::GivePair(pickstep::QueryByLineNumber(databank, number), key, value); },
               {{"databank", databank}, {"key", key}, {"value", value}});
}

// Creating and deleting a databank each take one text, checked for NULL before anything happens.
int pickstep_create_databank(const char* databank) {
  return Guard(__func__, [&] { pickstep::CreateDatabank(databank); }, {{"databank", databank}});
}

int pickstep_delete_databank(const char* databank) {
  return Guard(__func__, [&] { pickstep::DeleteDatabank(databank); }, {{"databank", databank}});
}

// With no pointer arguments, Guard only turns an exception into a code and a kept message.
int pickstep_init_databank_access(void) {
  return Guard(__func__, [] { pickstep::InitDatabankAccess(); });
}

// The path is copied for the caller, who releases it with pickstep_free.
int pickstep_resolve_databank_path(const char* name, char** path) {
  return Guard(__func__, [&] { *path = Give(pickstep::ResolveDatabankPath(name)); },
               {{"name", name}, {"path", path}});
}

// Both line helpers take one line of text and give back a fresh copy, of its key here and of its
// value in the next function.
int pickstep_key_of_line(const char* line, char** key) {
  return Guard(__func__, [&] { *key = Give(pickstep::KeyOfLine(line)); },
               {{"line", line}, {"key", key}});
}

int pickstep_value_of_line(const char* line, char** value) {
  return Guard(__func__, [&] { *value = Give(pickstep::ValueOfLine(line)); },
               {{"line", line}, {"value", value}});
}

// With no arguments, only a failure while clearing can make the result differ from PICKSTEP_OK.
int pickstep_clear_caches(void) {
  return Guard(__func__, [] { pickstep::ClearCaches(); });
}

// One text names either a databank or a key and is passed on unchanged.
int pickstep_forget_cached(const char* databank_or_key) {
  return Guard(__func__, [&] { pickstep::ForgetCached(databank_or_key); },
               {{"databank_or_key", databank_or_key}});
}

// The swap name comes back as a copy the caller owns and releases with pickstep_free.
int pickstep_allocate_swap(const char* databank, char** swap) {
  return Guard(__func__, [&] { *swap = Give(pickstep::AllocateSwap(databank)); },
               {{"databank", databank}, {"swap", swap}});
}

// The directory is passed as const text, and the name found comes back as a new copy.
int pickstep_free_numbered_name(const char* directory, char** name) {
  return Guard(__func__, [&] { *name = Give(pickstep::FreeNumberedName(directory)); },
               {{"directory", directory}, {"name", name}});
}

// The result is written straight into the caller's int32_t.
int pickstep_number_after_letters(const char* text, int32_t* number) {
  return Guard(__func__, [&] { *number = pickstep::NumberAfterLetters(text); },
               {{"text", text}, {"number", number}});
}

// As with every text result here, *key is untouched when the call fails.
int pickstep_find_entry(const char* databank, const char* text, char** key) {
  return Guard(__func__, [&] { *key = Give(pickstep::FindEntry(databank, text)); },
               {{"databank", databank}, {"text", text}, {"key", key}});
}

// The found key is copied for the caller, who releases it with pickstep_free.
int pickstep_find_serial(const char* databank, const char* prefix, const char* value, char** key) {
  return Guard(__func__, [&] { *key = Give(pickstep::FindSerial(databank, prefix, value)); },
               {{"databank", databank}, {"prefix", prefix}, {"value", value}, {"key", key}});
}

// The result is a number rather than a text, so there is nothing for the caller to free.
int pickstep_find_serial_number(const char* databank, const char* prefix, const char* value,
                                int32_t* number) {
  return Guard(__func__, [&] { *number = pickstep::FindSerialNumber(databank, prefix, value); },
               {{"databank", databank}, {"prefix", prefix}, {"value", value}, {"number", number}});
}

// A call that appends returns no text, so only its three inputs are listed for the NULL check.
int pickstep_append_serial(const char* databank, const char* prefix, const char* value) {
  return Guard(__func__, [&] { pickstep::AppendSerial(databank, prefix, value); },
               {{"databank", databank}, {"prefix", prefix}, {"value", value}});
}

// number is passed by value and is not listed, so only the three texts are refused when NULL.
int pickstep_simple_add_serial(const char* databank, const char* prefix, const char* value,
                               int32_t number) {
  return Guard(__func__, [&] { pickstep::SimpleAddSerial(databank, prefix, value, number); },
               {{"databank", databank}, {"prefix", prefix}, {"value", value}});
}

// Removing one serial needs the databank, the prefix and the value, and each is checked first.
int pickstep_remove_serial(const char* databank, const char* prefix, const char* value) {
  return Guard(__func__, [&] { pickstep::RemoveSerial(databank, prefix, value); },
               {{"databank", databank}, {"prefix", prefix}, {"value", value}});
}

// Only the databank and the prefix are needed to remove the whole series.
int pickstep_remove_all_serials(const char* databank, const char* prefix) {
  return Guard(__func__, [&] { pickstep::RemoveAllSerials(databank, prefix); },
               {{"databank", databank}, {"prefix", prefix}});
}

}  // extern "C"
