// Racy signatures: on a file system whose times are whole seconds (ext2,
// ext4 with small inodes) or two seconds (FAT), another writer's change of
// the same length within that step leaves the file's signature as it was.
// The caches must not answer from an entry taken so soon after the file's
// last change, and Set must not skip a write on one; once the file is older
// than the step (and the kernel's tick), its entries are trusted again.
//
// The file system is played by a host that stamps each file, whenever its
// bytes change, with the present time of a clock the test moves, rounded
// down to the step, and that names the file system's type.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "databank/caches.h"
#include "databank/lines.h"
#include "databank/paths.h"
#include "databank/query.h"
#include "databank/set.h"
#include "databank/state.h"
#include "platform/env.h"
#include "platform/file_system.h"
#include "tests/support/scratch.h"

namespace {

constexpr int64_t kSecond = platform::kSecondNs;
constexpr int64_t kTick = 4'000'000;
constexpr int64_t kStart = 1'700'000'000 * kSecond;  // a whole even second

class CoarseFileSystem : public platform::EnvWrapper {
 public:
  CoarseFileSystem(int64_t type, int64_t step)
      : EnvWrapper(platform::Env::Default()), type_(type), step_(step) {}

  platform::HostError FileSystemType(const std::string&, int64_t& type) override {
    type = type_;
    return {};
  }
  int64_t StampClockNs() override { return now_; }
  int64_t TimestampTickNs() override { return kTick; }
  platform::HostError StatOpen(platform::FileHandle file, platform::HostStat& stat) override {
    platform::HostError error = EnvWrapper::StatOpen(file, stat);
    if (!error) Stamp(stat);
    return error;
  }
  platform::HostError StatPath(const std::string& path, bool followLinks,
                               platform::HostStat& stat) override {
    platform::HostError error = EnvWrapper::StatPath(path, followLinks, stat);
    if (!error) Stamp(stat);
    return error;
  }

  void SetNow(int64_t now) { now_ = now; }
  int64_t now() const { return now_; }
  int64_t StampNow() const { return now_ - now_ % step_; }

 private:
  // A file whose host time moved since it was last seen was written since:
  // it takes the present time, rounded down to the step.
  void Stamp(platform::HostStat& stat) {
    if (stat.kind != platform::FileKind::kRegular) return;
    auto [it, fresh] = seen_.try_emplace(stat.inode);
    if (fresh || it->second.hostTime != stat.modifiedNs) it->second = {stat.modifiedNs, StampNow()};
    stat.modifiedNs = it->second.stamp;
  }

  struct Seen {
    int64_t hostTime = 0;
    int64_t stamp = 0;
  };
  int64_t type_, step_;
  int64_t now_ = kStart + 300'000'000;
  std::map<uint64_t, Seen> seen_;
};

struct Coarse {
  const char* name;
  int64_t type;
  int64_t step;
};

void PrintTo(const Coarse& coarse, std::ostream* out) {
  *out << coarse.name;
}

class RacySignatureTest : public ScratchTest, public ::testing::WithParamInterface<Coarse> {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    host_ = std::make_unique<CoarseFileSystem>(GetParam().type, GetParam().step);
    platform::UseEnv(host_.get());
    Data::DataInit();
  }
  void TearDown() override {
    platform::UseEnv(nullptr);
    ScratchTest::TearDown();
  }

  // Another program writes the databank in place, at the present time; the
  // host sees the change at its next look.
  void OtherWriter(const std::string& bytes) {
    WriteDatabank("cfg.txt", bytes);
    ASSERT_EQ(Data::TakeFileSignature(Path()).modifiedNs, host_->StampNow());
  }
  void Written(const std::string& bytes) { OtherWriter(bytes); }
  std::string Path() const { return ProgramDir() + "\\cfg.txt"; }
  bool Logged(const std::string& part) const {
    for (const std::string& line : LogMessages())
      if (line.find(part) != std::string::npos) return true;
    return false;
  }

  std::unique_ptr<CoarseFileSystem> host_;
};

TEST_P(RacySignatureTest, AQueryAfterASameLengthWriteWithinTheStepSeesIt) {
  Written("k=A1\r\n");
  EXPECT_EQ(Data::Query("cfg.txt", "k"), "A1");
  OtherWriter("k=B1\r\n");
  EXPECT_EQ(Data::Query("cfg.txt", "k"), "B1");
  EXPECT_EQ(Data::Query("cfg.txt", "k"), "B1");
}

TEST_P(RacySignatureTest, ASetAfterAnotherWritersSameLengthWriteIsNotSkipped) {
  Written("k=A0\r\n");
  LogsOn();
  std::string value = "A1";
  Data::Set("cfg.txt", "k", value);
  EXPECT_EQ(Data::Query("cfg.txt", "k"), "A1");
  OtherWriter("k=B1\r\n");
  value = "A1";
  Data::Set("cfg.txt", "k", value);
  EXPECT_EQ(ReadDatabank("cfg.txt"), "k=A1\r\n");
  EXPECT_FALSE(Logged("value already recorded"));
  EXPECT_FALSE(Logged("Value already recorded"));
}

// Every ring, each with a change of the same length that its answer shows.
struct RingCase {
  const char* ring;
  const char* before;
  const char* after;
  std::function<std::string()> ask;
};

TEST_P(RacySignatureTest, EveryRingReadsAgainAFileChangedWithinTheStep) {
  const RingCase cases[] = {
      {"read", "k=A1\r\n", "k=B1\r\n", [] { return Data::Query("cfg.txt", "k"); }},
      {"line", "S1=a\r\nS2=b\r\n", "S1=a\r\nX2=b\r\n",
       [] { return Data::QueryByLineNumber("cfg.txt", 2).first; }},
      {"line count", "a=12\r\nb=2\r\n", "a=1\r\nb\r\nc\r\n",
       [] { return std::to_string(Data::LineCount("cfg.txt")); }},
      {"series count", "S1=a\r\nS2=b\r\n", "S1=a\r\nX2=b\r\n",
       [] { return std::to_string(Data::CountSeries("cfg.txt", "S")); }},
  };
  for (const RingCase& c : cases) {
    Data::ClearCaches();
    Written(c.before);
    const std::string first = c.ask();
    OtherWriter(c.after);
    Data::state().CachingOff = true;
    const std::string truth = c.ask();
    Data::state().CachingOff = false;
    EXPECT_NE(first, truth) << c.ring;
    EXPECT_EQ(c.ask(), truth) << c.ring;
  }
}

// Offsets of the look from the file's time: up to the step plus the tick
// the look is racy, after it the entry is trusted.
TEST_P(RacySignatureTest, EntriesAreTrustedOnceTheFileIsOlderThanTheStepAndTheTick) {
  const int64_t window = GetParam().step + kTick;
  for (int64_t offset : {int64_t{0}, window, window + 1, 3 * kSecond}) {
    Data::ClearCaches();
    host_->SetNow(kStart + 10 * kSecond);
    Written("k=A1\r\n");
    host_->SetNow(host_->StampNow() + offset);
    LogsOn();
    ASSERT_EQ(Data::Query("cfg.txt", "k"), "A1");
    ASSERT_EQ(Data::Query("cfg.txt", "k"), "A1");
    EXPECT_EQ(Logged("DeCached from read cache"), offset > window) << offset;
    std::filesystem::remove(Host("prog/Database_IO.log"));
  }
}

TEST_P(RacySignatureTest, ASetLongAfterTheFilesTimeIsAnsweredByTheWriteCacheAgain) {
  Written("k=A1\r\n");
  host_->SetNow(host_->now() + 3 * kSecond);
  LogsOn();
  std::string value = "A1";
  Data::Set("cfg.txt", "k", value);  // found recorded by a scan
  Data::Set("cfg.txt", "k", value);
  EXPECT_TRUE(Logged("DeCached from write cache [A1] value already recorded"));
}

TEST_P(RacySignatureTest, TheWriteCacheKeepsTheTimeTheFileSystemHolds) {
  Written("k=A0\r\n");
  std::string value = "A1";
  Data::Set("cfg.txt", "k", value);
  const auto& ring = Data::state().caches.write;
  ASSERT_EQ(ring.slots[ring.index].key, "k");
  const Data::FileSignature kept = ring.slots[ring.index].signature;
  Data::FileSignature now = Data::TakeFileSignature(Path());
  now.racy = kept.racy;
  EXPECT_EQ(kept, now);
  EXPECT_EQ(kept.modifiedNs % GetParam().step, 0);
}

INSTANTIATE_TEST_SUITE_P(CoarseTimes, RacySignatureTest,
                         ::testing::Values(Coarse{"WholeSeconds", 0xEF53, kSecond},
                                           Coarse{"Fat", 0x4D44, 2 * kSecond}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
