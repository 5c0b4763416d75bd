// CountSeries answers what one query per member would answer, member after
// member, from one read of the file (series_lines.h): each member's answer
// comes from the caches or from the lines read, with the same log lines,
// cache entries, removal of an empty member and failures as that query's.
//
// The queries of a count see the file as one read found it, as though the
// whole count took place at the moment of that read. The one change the
// count makes to the file as it goes is its own log line, when the
// databank is the databank log itself: then, as a query would, each member
// after a log line reads the file again (a line appended to a last line
// without a line end may even give a member its value).
#include <algorithm>
#include <optional>
#include <vector>

#include "databank/paths.h"
#include "databank/query.h"
#include "databank/query_steps.h"
#include "databank/series_lines.h"
#include "databank/state.h"
#include "databank/text.h"
#include "platform/environment.h"
#include "platform/failure.h"
#include "platform/file_info.h"
#include "platform/file_names.h"
#include "platform/file_system.h"

namespace Data {
namespace {

using text::TrimView;

std::string_view TrimmedStart(std::string_view s) {
  return s.substr(std::min(s.find_first_not_of(' '), s.size()));
}

// The member a key names: digits of a number from 1 without a leading zero.
std::optional<int32_t> MemberOf(std::string_view digits) {
  if (digits.empty() || digits.size() > 10 || digits[0] < '1' || digits[0] > '9')
    return std::nullopt;
  int64_t n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(n);
}

// The members of the series whose key a consulted slot names for this
// databank, ascending: only their queries can be answered from a cache.
// Slots that the count itself fills name members already counted.
std::vector<int32_t> MembersNamedByCaches(const State& s, std::string_view trimmedPath,
                                          std::string_view prefix) {
  // A key is the prefix and the digits; trimmed, the prefix loses the
  // spaces at its start only.
  std::string_view start = TrimmedStart(prefix);
  std::vector<int32_t> named;
  for (const AnsweringCache& cache : AnsweringCaches(s)) {
    if (!cache.consulted) continue;
    for (const ValueSlot& slot : cache.ring->slots) {
      std::string_view key = TrimView(slot.key);
      if (!SlotTextIs(slot.databank, trimmedPath) || key.substr(0, start.size()) != start) continue;
      if (std::optional<int32_t> n = MemberOf(key.substr(std::min(start.size(), key.size()))))
        named.push_back(*n);
    }
  }
  std::sort(named.begin(), named.end());
  named.erase(std::unique(named.begin(), named.end()), named.end());
  return named;
}

bool SameFile(const platform::FileInfo& a, const platform::FileInfo& b) {
  return a.IsFile() && b.IsFile() && a.device == b.device && a.inode == b.inode;
}

// The queries of one count, answered from one read of the file.
class Count {
 public:
  // file: the file as the count's look at it found it, for a file that was
  // not opened (when caching is on); lookedAtNs: the clock read before the
  // count first looked at the file.
  Count(std::string_view databank, std::string_view prefix, std::string path,
        const SeriesLines& lines, const platform::FileInfo& file, int64_t lookedAtNs)
      : s_(state()),
        databank_(databank),
        name_(TrimView(databank)),
        prefix_(prefix),
        path_(std::move(path)),
        trimmedPath_(TrimView(path_)),
        lines_(&lines),
        file_(lines.opened() ? lines.info() : file),
        lookedAt_(lookedAtNs),
        named_(MembersNamedByCaches(s_, trimmedPath_, prefix)) {
    // The databank log itself changes with every line the count logs.
    if (s_.DatabankLogOn && lines.opened()) {
      selfLogged_ =
          SameFile(file_, platform::Stat(platform::ProgramDirectory() + "\\Database_IO.log"));
    }
  }

  // Whether the count itself may have changed the file: by removing an
  // empty member's line, or by a line of the databank log written into it.
  bool changedFile() const { return changedFile_ || selfLogged_; }

  int32_t Members() {
    int32_t n = 0;
    for (;;) {
      n = AnswerFromLines(n);
      if (n == INT32_MAX) platform::Fail("count series", databank_, "the series has no end");
      ++n;
      KeepPending();
      if (TrimView(Ask(n)).empty()) return n;
    }
  }

 private:
  std::string KeyOf(int32_t n) const { return std::string(prefix_) + std::to_string(n); }

  // Answers the members after last that a plain query would read from the
  // file, up to the first that has no value or that a cache may answer;
  // returns the last member answered. Their read cache entries are kept
  // back (KeepPending), as only the last three stay in the ring.
  int32_t AnswerFromLines(int32_t last) {
    if (last == INT32_MAX || selfLogged_ || !lines_->opened() || file_.length == 0) return last;
    while (nextNamed_ < named_.size() && named_[nextNamed_] <= last) ++nextNamed_;
    int32_t end = nextNamed_ < named_.size() ? named_[nextNamed_] : INT32_MAX;
    int32_t n = last + 1;
    pendingFrom_ = n;
    if (!s_.DatabankLogOn) {
      n = static_cast<int32_t>(lines_->FirstWithoutValue(n, end));
      pendingTo_ = s_.CachingOff ? pendingFrom_ : n;
      return n - 1;
    }
    try {
      std::string_view value;
      for (; n < end && lines_->HasValue(n); ++n) {
        lines_->Find(n, value);
        if (!s_.CachingOff) pendingTo_ = n + 1;
        std::string key = KeyOf(n);
        LogReadAnswer(name_, lines_->fileNumber(), TrimView(key), value);
      }
    } catch (...) {
      KeepPending();
      throw;
    }
    return n - 1;
  }

  // Stores the read cache entries of the members answered from the lines:
  // the index moves on as with every store, and the last three entries fill
  // the slots they would have filled.
  void KeepPending() {
    const int64_t stores = pendingTo_ - pendingFrom_;
    if (stores <= 0) return;
    const int64_t skipped = std::max<int64_t>(stores - 3, 0);
    Ring<ValueSlot>& ring = s_.caches.read;
    ring.index = static_cast<uint8_t>((ring.index + skipped) % 3);
    const FileSignature signature = KeptSignature(path_, file_, lookedAt_);
    std::string_view value;
    for (int32_t n = static_cast<int32_t>(pendingFrom_ + skipped); n < pendingTo_; ++n) {
      lines_->Find(n, value);
      std::string key = KeyOf(n);
      KeepReadAnswer(trimmedPath_, signature, TrimView(key), value);
    }
    pendingFrom_ = pendingTo_ = 0;
  }

  void Logged() {
    if (!selfLogged_) return;
    lookedAt_ = platform::LookTime();
    lines_ = &reread_.emplace(path_, prefix_);
    file_ = lines_->opened() ? lines_->info() : platform::Stat(path_);
  }

  // Query(databank, prefix + n), step by step.
  std::string Ask(int32_t n) {
    if (databank_.empty()) return "";
    const std::string key = KeyOf(n);
    const std::string_view trimmedKey = TrimView(key);
    auto notFound = [&] {
      LogDatabankNotFound(name_, trimmedKey);
      Logged();
      return std::string();
    };
    if (path_.empty()) return notFound();
    if (CacheNames(s_, trimmedPath_, trimmedKey)) {
      if (!file_.IsFile()) return notFound();
      std::string value;
      if (AnswerFromCache(s_, name_, trimmedPath_, SignatureOf(file_), trimmedKey, value)) {
        Logged();
        return value;
      }
    }
    if (!lines_->opened()) {
      lines_->RethrowFailure();
      return notFound();
    }
    if (file_.length == 0) return "";
    std::string_view found;
    const bool isFound = lines_->Find(n, found);
    // An empty member's line is removed: the file is another one after.
    if (isFound && found.empty()) changedFile_ = true;
    std::string value(found);  // the lines may go with a removal's log line
    platform::NamingMemory("read", path_, [&] {
      TakeReadAnswer(databank_, key, path_, file_, lookedAt_, lines_->fileNumber(), isFound, value);
    });
    Logged();
    return value;
  }

  State& s_;
  std::string_view databank_, name_, prefix_;
  const std::string path_;
  const std::string_view trimmedPath_;
  const SeriesLines* lines_;
  std::optional<SeriesLines> reread_;  // the databank log as the last log line left it
  platform::FileInfo file_;            // the file as its next query would meet it
  int64_t lookedAt_;                   // the clock read before file_ was looked at
  bool selfLogged_ = false;
  bool changedFile_ = false;
  const std::vector<int32_t> named_;
  size_t nextNamed_ = 0;
  // Members [pendingFrom_, pendingTo_) answered from the lines whose read
  // cache entries are not stored yet.
  int64_t pendingFrom_ = 0, pendingTo_ = 0;
};

// The count's cache answers only when a slot names the databank and prefix;
// otherwise the read tells whether the file exists and gives its signature.
// looked is the file as the cache looked at it, when it did.
std::optional<int32_t> CachedCount(std::string_view databank, std::string_view prefix,
                                   std::optional<platform::FileInfo>& looked) {
  const Ring<SeriesCountSlot>& ring = state().caches.seriesCount;
  auto names = [&](const SeriesCountSlot& slot) {
    return slot.databank == databank && slot.prefix == prefix;
  };
  if (!ring.Find(names)) return std::nullopt;
  looked = platform::Stat(ResolvedDatabankPath(databank));
  if (!looked->IsFile()) return std::nullopt;
  const FileSignature signature = SignatureOf(*looked);
  const SeriesCountSlot* slot = ring.Find([&](const SeriesCountSlot& each) {
    return names(each) && each.signature.Vouches(signature);
  });
  return slot ? std::optional<int32_t>(slot->count) : std::nullopt;
}

// The count is kept only for the file it was made on, as in Query: the file
// as first looked at and as read must be one. The file read keeps its
// signature, under which the count is kept: a file that another program
// changes meanwhile has another, and the count never answers for it. Only
// when the count changed the file itself, or read none, must the file as
// found now be the one first looked at. lookedAtNs: the clock read before
// the first look; path: the resolved path.
void StoreCount(std::string_view databank, std::string_view prefix, int32_t n,
                const std::optional<platform::FileInfo>& looked, const SeriesLines& lines,
                bool changedFile, std::string_view path, int64_t lookedAtNs) {
  if (looked && !looked->IsFile()) return;
  std::optional<platform::FileInfo> counted = looked;
  if (lines.opened()) {
    if (counted && SignatureOf(*counted) != SignatureOf(lines.info())) return;
    counted = lines.info();
  }
  if (!counted) return;
  if (!lines.opened() || changedFile) {
    const platform::FileInfo after = platform::Stat(ResolveDatabankPath(databank));
    if (!after.IsFile() || SignatureOf(after) != SignatureOf(*counted)) return;
  }
  state().caches.seriesCount.Store(
      {std::string(databank), KeptSignature(path, *counted, lookedAtNs), std::string(prefix), n});
}

}  // namespace

int32_t CountSeries(std::string_view databank, std::string_view prefix) {
  platform::OperationScope operation("CountSeries");
  const bool caching = !state().CachingOff;
  // Before every look at the file whose result the caches may keep.
  const int64_t lookedAt = platform::LookTime();
  std::optional<platform::FileInfo> looked;
  if (caching) {
    if (std::optional<int32_t> cached = CachedCount(databank, prefix, looked)) return *cached;
  }
  // Copied: a removal of an empty member resolves names again.
  const std::string path = databank.empty() ? std::string() : ResolvedDatabankPath(databank);
  const SeriesLines lines(path, prefix);
  // A file that was not opened is looked at as the count's cache would
  // have looked at it; a look that fails fails the count before any query.
  if (caching && !looked && !lines.opened())
    looked = platform::Stat(ResolvedDatabankPath(databank));
  Count count(databank, prefix, path, lines, looked.value_or(platform::FileInfo{}), lookedAt);
  const int32_t n = count.Members();
  if (caching) StoreCount(databank, prefix, n, looked, lines, count.changedFile(), path, lookedAt);
  return n;
}

}  // namespace Data
