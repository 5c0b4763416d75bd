/*
 * Builds the signatures that cache entries are kept under and empties cache slots. A signature is
 * taken from platform::Stat's result, and KeptSignature also marks it racy when the look began too
 * close to the file's last change. ForgetCached drops every ring slot and key index slot whose
 * named fields match one name, compared as trimmed capitals.
 */
#include "databank/caches.h"
#include "platform/file_names.h"

#include "databank/state.h"
#include "platform/failure.h"
#include "platform/file_system.h"

namespace Data {

std::string FileSignature::Text() const {
  return std::to_string(modifiedNs) + " " + std::to_string(length) + " " + std::to_string(device) +
         ":" + std::to_string(inode);
}

FileSignature SignatureOf(const platform::FileInfo& info) {
  return {info.modifiedNs, info.length, info.device, info.inode};
}

FileSignature KeptSignature(std::string_view path, const platform::FileInfo& info,
                            int64_t lookedAtNs) {
  FileSignature signature = SignatureOf(info);
  // A racy signature never vouches, so an entry kept under it is read again on its next look-up.
  signature.racy = platform::IsRacy(path, info, lookedAtNs);
  return signature;
}

FileSignature TakeFileSignature(std::string_view path) {
  platform::FileInfo info = platform::Stat(path);
  // A missing file fails here rather than giving an all-empty signature.
  if (!info.exists()) platform::FailNotFound("take file signature", path);
  return SignatureOf(info);
}

void ClearCaches() {
  state().caches = Caches{};
  // Key indexes are kept under signatures like the cache entries, so clearing the caches forgets
  // them too.
  ForgetKeyIndexes();
}

void ForgetCached(std::string& name) {
  // The caller's text is rewritten in place, so it sees the form that was matched.
  name = text::Upper(text::TrimView(name));
  auto names = [&name](std::string_view field) {
    return text::Upper(text::TrimView(field)) == name;
  };
  Caches& c = state().caches;
  // All four slots are scanned, slot 3 included, although stores only reach slots 0 to 2.
  for (size_t i = 0; i < 4; ++i) {
    if (names(c.read.slots[i].databank) || names(c.read.slots[i].key)) c.read.slots[i] = {};
    if (names(c.line.slots[i].databank) || names(c.line.slots[i].entry.first)) c.line.slots[i] = {};
    if (names(c.write.slots[i].databank) || names(c.write.slots[i].key)) c.write.slots[i] = {};
    if (names(c.seriesCount.slots[i].databank) || names(c.seriesCount.slots[i].prefix))
      c.seriesCount.slots[i] = {};
    if (names(c.lineCount.slots[i].databank)) c.lineCount.slots[i] = {};
  }
  // Indexes are named by path only, so a databank or key of the same text empties them too.
  for (KeyIndexSlot& slot : state().keyIndexes.slots)
    if (names(slot.path)) slot = {};
}

}  // namespace Data
