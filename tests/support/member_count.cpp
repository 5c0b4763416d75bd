/*
 * Counts a series by querying Prefix1, Prefix2, … one key at a time, and stops at the first key
 * whose value is blank after trimming. Its cache use follows the file's signature. With caching on
 * and the databank a regular file, a stored slot for the same databank, prefix and vouching
 * signature is answered at once. A fresh count is stored only if a second stat taken after the
 * queries gives the same signature as the first.
 */
#include "tests/support/member_count.h"

#include <cstdint>
#include <string>

#include "databank/caches.h"
#include "databank/paths.h"
#include "databank/query.h"
#include "databank/state.h"
#include "databank/text.h"
#include "platform/failure.h"
#include "platform/file_info.h"
#include "platform/file_names.h"
#include "platform/file_system.h"

namespace Data {

int32_t CountSeriesByQueries(std::string_view databank, std::string_view prefix) {
  platform::OperationScope operation("CountSeries");
  State& s = state();
  const int64_t lookedAt = platform::LookTime();
  platform::FileInfo looked;
  // Stats the resolved path and leaves the result in looked. Anything that is not a regular file
  // gives false, and then nothing is looked up or stored.
  auto existingSignature = [&](FileSignature& signature) {
    looked = platform::Stat(ResolveDatabankPath(databank));
    if (!looked.IsFile()) return false;
    signature = SignatureOf(looked);
    return true;
  };
  FileSignature signature;
  // With caching off, the stat is never made, so neither the lookup nor the store happens.
  const bool existed = !s.CachingOff && existingSignature(signature);
  // Kept because the second call of existingSignature overwrites looked.
  const platform::FileInfo first = looked;
  if (existed) {
    for (const SeriesCountSlot& slot : s.caches.seriesCount.slots) {
      if (slot.databank == databank && slot.signature.Vouches(signature) && slot.prefix == prefix)
        return slot.count;
    }
  }
  int32_t n = 0;
  std::string key(prefix);
  const size_t prefixLength = key.size();
  std::string value;
  do {
    // Checked before the increment, so n never overflows.
    if (n == INT32_MAX) platform::Fail("count series", databank, "the series has no end");
    ++n;
    // Cuts the key back to the prefix before appending the next number: "Item" + "12".
    key.resize(prefixLength);
    key += std::to_string(n);
    // n ends as the number of the first blank member: with Item1 to Item6 set, the loop queries
    // Item1 to Item7 and returns 7.
    value = Query(databank, key);
  } while (!text::TrimView(value).empty());
  // A count is kept only for the file it was made on, as in Query.
  FileSignature after;
  if (existed && existingSignature(after) && after == signature) {
    s.caches.seriesCount.Store({std::string(databank),
                                KeptSignature(ResolveDatabankPath(databank), first, lookedAt),
                                std::string(prefix), n});
  }
  return n;
}

}  // namespace Data
