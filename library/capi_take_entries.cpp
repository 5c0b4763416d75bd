// The C interface (capi.h): taking several entries of an interface file in
// one rewrite, and releasing the array of texts it gives.
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "library/capi_guard.h"
#include "pickstep/capi.h"
#include "pickstep/entries.h"

using capi::Give;
using capi::Guard;

namespace {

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

int Take(const char* function, const char* name, size_t count, char*** entries, size_t* taken) {
  return Guard(function,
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
               {{"name", name}, {"entries", entries}, {"taken", taken}});
}

}  // namespace

extern "C" {

int pickstep_take_entries(const char* name, size_t count, char*** entries, size_t* taken) {
  return Take(__func__, name, count, entries, taken);
}

int pickstep_take_all_entries(const char* name, char*** entries, size_t* taken) {
  return Take(__func__, name, SIZE_MAX, entries, taken);
}

void pickstep_free_entries(char** entries, size_t count) {
  if (!entries) return;
  for (size_t i = 0; i < count; ++i) std::free(entries[i]);
  std::free(entries);
}

}  // extern "C"
