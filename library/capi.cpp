// The C interface (capi.h): each call runs its C++ counterpart inside one
// guard that turns an exception into a code and a message, so no exception
// ever crosses into C.
#include "pickstep/capi.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "pickstep/databank.h"
#include "pickstep/entries.h"
#include "pickstep/failure.h"
#include "pickstep/logs.h"
#include "pickstep/program.h"
#include "pickstep/registry.h"
#include "pickstep/series.h"
#include "pickstep/text.h"
#include "pickstep/version.h"

namespace {

thread_local std::string last_error;
// Set instead of last_error when keeping a message needed memory there was
// none of: the call must still return its code, and no exception may leave.
thread_local const char* last_error_kept_short = nullptr;

void Remember(const char* message) noexcept {
  try {
    last_error = message;
    last_error_kept_short = nullptr;
  } catch (...) {
    last_error_kept_short = "out of memory (the failure's own message could not be kept)";
  }
}

// Runs work and gives its outcome as a code; texts must all be non-null.
template <class Work>
int Guard(Work work, std::initializer_list<const void*> required = {}) noexcept {
  for (const void* pointer : required) {
    if (!pointer) {
      Remember("a text or a result pointer is NULL");
      return PICKSTEP_BAD_ARGUMENT;
    }
  }
  try {
    work();
    return PICKSTEP_OK;
  } catch (const std::bad_alloc&) {
    Remember("out of memory");
    return PICKSTEP_NO_MEMORY;
  } catch (const std::exception& failure) {
    Remember(failure.what());
    return PICKSTEP_FAILED;
  } catch (...) {
    Remember("an unknown failure");
    return PICKSTEP_FAILED;
  }
}

// A copy of text that the caller releases with pickstep_free. A C text ends
// at its first NUL, so a text holding one (a databank may) is refused rather
// than given back cut short.
char* Give(const std::string& text) {
  if (text.find('\0') != std::string::npos)
    throw std::runtime_error("the text to give back holds a NUL byte, which a C text cannot carry");
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (!copy) throw std::bad_alloc();
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

// An array of copies of texts that the caller releases with
// pickstep_free_entries; nothing is left allocated when a copy fails.
char** GiveAll(const std::vector<std::string>& texts) {
  if (texts.empty()) return nullptr;
  char** array = static_cast<char**>(std::calloc(texts.size(), sizeof(char*)));
  if (!array) throw std::bad_alloc();
  try {
    for (size_t i = 0; i < texts.size(); ++i) array[i] = Give(texts[i]);
  } catch (...) {
    pickstep_free_entries(array, texts.size());
    throw;
  }
  return array;
}

// An array of texts given back, released unless handed to the caller.
class GivenTexts {
 public:
  GivenTexts() = default;
  ~GivenTexts() { pickstep_free_entries(texts_, count_); }
  GivenTexts(const GivenTexts&) = delete;
  GivenTexts& operator=(const GivenTexts&) = delete;

  void Take(char** texts, size_t count) {
    pickstep_free_entries(texts_, count_);
    texts_ = texts;
    count_ = count;
  }
  size_t count() const { return count_; }
  char** Release() {
    count_ = 0;
    return std::exchange(texts_, nullptr);
  }

 private:
  char** texts_ = nullptr;
  size_t count_ = 0;
};

}  // namespace

extern "C" {

const char* pickstep_last_error(void) {
  return last_error_kept_short ? last_error_kept_short : last_error.c_str();
}

void pickstep_free(char* text) {
  std::free(text);
}

const char* pickstep_version(void) {
  return pickstep::Version();
}

int pickstep_start_program(int argc, char** argv) {
  // Each argument is a text, so a NULL one is refused as any NULL text is.
  bool whole = argv && argc >= 0;
  for (int i = 0; whole && i < argc; ++i) whole = argv[i] != nullptr;
  return Guard([&] { pickstep::StartProgram(argc, argv); }, {whole ? argv : nullptr});
}

int pickstep_set_logging(int on) {
  return Guard([&] { pickstep::SetLogging(on != 0); });
}

int pickstep_take_warnings(char** warnings) {
  return Guard(
      [&] {
        std::string joined;
        for (const std::string& warning : pickstep::TakeWarnings()) joined += warning + "\n";
        *warnings = Give(joined);
      },
      {warnings});
}

// Refuses a character that Windows-1252 has no place for: made a "?", it
// would make two different keys or values one.
int pickstep_utf8_to_ansi(const char* utf8, char** ansi) {
  return Guard(
      [&] {
        if (auto c = pickstep::FirstCharacterOutsideAnsi(utf8)) {
          char codePoint[16];
          std::snprintf(codePoint, sizeof codePoint, "U+%04X", static_cast<unsigned>(c->codePoint));
          throw std::runtime_error(std::string("Utf8ToAnsi: the text holds ") + codePoint +
                                   ", which Windows-1252 cannot hold");
        }
        *ansi = Give(pickstep::Utf8ToAnsi(utf8));
      },
      {utf8, ansi});
}

int pickstep_ansi_to_utf8(const char* ansi, char** utf8) {
  return Guard([&] { *utf8 = Give(pickstep::AnsiToUtf8(ansi)); }, {ansi, utf8});
}

int pickstep_query(const char* databank, const char* key, char** value) {
  return Guard([&] { *value = Give(pickstep::Query(databank, key)); }, {databank, key, value});
}

int pickstep_set(const char* databank, const char* key, const char* value) {
  return Guard([&] { pickstep::Set(databank, key, value); }, {databank, key, value});
}

int pickstep_remove_entry(const char* databank, const char* key) {
  return Guard([&] { pickstep::RemoveEntry(databank, key); }, {databank, key});
}

int pickstep_count_series(const char* databank, const char* prefix, int32_t* count) {
  return Guard([&] { *count = pickstep::CountSeries(databank, prefix); },
               {databank, prefix, count});
}

int pickstep_line_count(const char* databank, int32_t* count) {
  return Guard([&] { *count = pickstep::LineCount(databank); }, {databank, count});
}

int pickstep_query_by_line_number(const char* databank, int32_t number, char** key, char** value) {
  return Guard(
      [&] {
        pickstep::TextPair line = pickstep::QueryByLineNumber(databank, number);
        char* keyCopy = Give(line.first);
        try {
          *value = Give(line.second);
        } catch (...) {
          std::free(keyCopy);
          throw;
        }
        *key = keyCopy;
      },
      {databank, key, value});
}

int pickstep_create_databank(const char* databank) {
  return Guard([&] { pickstep::CreateDatabank(databank); }, {databank});
}

int pickstep_delete_databank(const char* databank) {
  return Guard([&] { pickstep::DeleteDatabank(databank); }, {databank});
}

int pickstep_find_entry(const char* databank, const char* text, char** key) {
  return Guard([&] { *key = Give(pickstep::FindEntry(databank, text)); }, {databank, text, key});
}

int pickstep_find_serial(const char* databank, const char* prefix, const char* value, char** key) {
  return Guard([&] { *key = Give(pickstep::FindSerial(databank, prefix, value)); },
               {databank, prefix, value, key});
}

int pickstep_find_serial_number(const char* databank, const char* prefix, const char* value,
                                int32_t* number) {
  return Guard([&] { *number = pickstep::FindSerialNumber(databank, prefix, value); },
               {databank, prefix, value, number});
}

int pickstep_append_serial(const char* databank, const char* prefix, const char* value) {
  return Guard([&] { pickstep::AppendSerial(databank, prefix, value); }, {databank, prefix, value});
}

int pickstep_simple_add_serial(const char* databank, const char* prefix, const char* value,
                               int32_t number) {
  return Guard([&] { pickstep::SimpleAddSerial(databank, prefix, value, number); },
               {databank, prefix, value});
}

int pickstep_remove_serial(const char* databank, const char* prefix, const char* value) {
  return Guard([&] { pickstep::RemoveSerial(databank, prefix, value); }, {databank, prefix, value});
}

int pickstep_remove_all_serials(const char* databank, const char* prefix) {
  return Guard([&] { pickstep::RemoveAllSerials(databank, prefix); }, {databank, prefix});
}

int pickstep_write_entry(const char* name, const char* text) {
  return Guard([&] { pickstep::WriteEntry(name, text); }, {name, text});
}

int pickstep_read_entry(const char* name, char** text) {
  return Guard([&] { *text = Give(pickstep::ReadEntry(name)); }, {name, text});
}

int pickstep_delete_top_entry(const char* name) {
  return Guard([&] { pickstep::DeleteTopEntry(name); }, {name});
}

int pickstep_take_entries(const char* name, size_t count, char*** entries, size_t* taken) {
  return Guard(
      [&] {
        // The copies are made while the texts are still in the file, so a
        // text that C cannot carry, or no memory, leaves them all there.
        GivenTexts given;
        pickstep::TakeEntries(name, count, [&](const std::vector<std::string>& texts) {
          given.Take(GiveAll(texts), texts.size());
        });
        *taken = given.count();
        *entries = given.Release();
      },
      {name, entries, taken});
}

int pickstep_take_all_entries(const char* name, char*** entries, size_t* taken) {
  return pickstep_take_entries(name, SIZE_MAX, entries, taken);
}

void pickstep_free_entries(char** entries, size_t count) {
  if (!entries) return;
  for (size_t i = 0; i < count; ++i) std::free(entries[i]);
  std::free(entries);
}

int pickstep_register_application(const char* app) {
  return Guard([&] { pickstep::RegisterApplication(app); }, {app});
}

int pickstep_unregister_application(const char* app) {
  return Guard([&] { pickstep::UnregisterApplication(app); }, {app});
}

int pickstep_is_running(const char* app, int* running) {
  return Guard([&] { *running = pickstep::IsRunning(app) ? 1 : 0; }, {app, running});
}

int pickstep_set_app_info(const char* app, const char* info, const char* value) {
  return Guard([&] { pickstep::SetAppInfo(app, info, value); }, {app, info, value});
}

int pickstep_get_app_info(const char* app, const char* info, char** value) {
  return Guard([&] { *value = Give(pickstep::GetAppInfo(app, info)); }, {app, info, value});
}

}  // extern "C"
