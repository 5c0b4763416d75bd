// What the host layer knows of file systems: their kinds by the host's type
// numbers, the step of their times as learned from the times seen, and when
// a look at a file is racy.
#include <gtest/gtest.h>

#include <map>

#include "platform/env.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/state.h"
#include "tests/support/scratch.h"

namespace {

using platform::FileSystemKind;
constexpr int64_t kSecond = platform::kSecondNs;
constexpr int64_t kTick = 4'000'000;

TEST(FileSystemKindTest, KnowsTheKindsByTheHostsTypeNumbers) {
  const std::pair<int64_t, FileSystemKind> cases[] = {
      {0xEF53, FileSystemKind::kLocalDisk},     {0x58465342, FileSystemKind::kLocalDisk},
      {0x9123683E, FileSystemKind::kLocalDisk}, {0x01021994, FileSystemKind::kTmpfs},
      {0x858458F6, FileSystemKind::kRamfs},     {0x4D44, FileSystemKind::kFat},
      {0x2011BAB0, FileSystemKind::kFat},       {0x65735546, FileSystemKind::kFuse},
      {0x6969, FileSystemKind::kNfs},           {0xFF534D42, FileSystemKind::kSmb},
      {0xFE534D42, FileSystemKind::kSmb},       {0x12345678, FileSystemKind::kOther},
  };
  for (const auto& [type, kind] : cases)
    EXPECT_EQ(platform::KindOfType(type), kind) << std::hex << type;
  EXPECT_STREQ(platform::KindName(FileSystemKind::kNfs), "NFS");
}

TEST(FileSystemKindTest, ATimeAllowsTheLargestPowerOfTenDividingItsFraction) {
  const std::pair<int64_t, int64_t> cases[] = {
      {5 * kSecond, kSecond},                   // whole seconds prove nothing finer
      {5 * kSecond + 123'456'789, 1},           // nanoseconds
      {5 * kSecond + 120'000'000, 10'000'000},  // hundredths
      {5 * kSecond + 500'000'000, 100'000'000},
      {-kSecond + 1000, 1000},  // before 1970
  };
  for (const auto& [time, step] : cases) EXPECT_EQ(platform::StepAllowedBy(time), step) << time;
}

// A host whose files lie on devices of given types, with a clock and a
// timestamp tick the test sets.
class FakeDevices : public platform::EnvWrapper {
 public:
  FakeDevices() : EnvWrapper(platform::Env::Default()) {}
  platform::HostError FileSystemType(const std::string& path, int64_t& type) override {
    ++asked;
    auto it = devices.find(path);
    if (it == devices.end()) return platform::HostError::kNotFound;
    type = it->second.second;
    return {};
  }
  platform::HostError StatPath(const std::string& path, bool, platform::HostStat& stat) override {
    auto it = devices.find(path);
    if (it == devices.end()) return platform::HostError::kNotFound;
    stat = {};
    stat.kind = platform::FileKind::kRegular;
    stat.device = it->second.first;
    return {};
  }
  int64_t StampClockNs() override { return now; }
  int64_t TimestampTickNs() override { return kTick; }

  std::map<std::string, std::pair<uint64_t, int64_t>> devices;  // host path: device, type
  int64_t now = 1'000 * kSecond;
  int asked = 0;
};

class FileSystemTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    platform::UseEnv(&host_);
    for (auto [name, device, type] : {std::tuple{"disk", 1, 0xEF53},
                                      {"fat", 2, 0x4D44},
                                      {"nfs", 3, 0x6969},
                                      {"fuse", 4, 0x65735546}})
      host_.devices[platform::HostPathOf("Z:\\" + std::string(name))] = {device, type};
  }
  void TearDown() override {
    platform::UseEnv(nullptr);
    ScratchTest::TearDown();
  }
  platform::FileInfo File(uint64_t device, int64_t modified) {
    platform::FileInfo info;
    info.kind = platform::FileKind::kRegular;
    info.device = device;
    info.modifiedNs = modified;
    return info;
  }

  FakeDevices host_;
};

TEST_F(FileSystemTest, TheStepIsLearnedFromTheTimesSeenOnEachDevice) {
  auto step = [&](const char* path, uint64_t device, int64_t time) {
    return platform::FileSystemOf(path, File(device, time)).granularityNs;
  };
  EXPECT_EQ(step("Z:\\disk", 1, 7 * kSecond), kSecond);  // nothing proves finer times yet
  EXPECT_EQ(step("Z:\\disk", 1, 7 * kSecond + 250'000'000), 10'000'000);
  EXPECT_EQ(step("Z:\\disk", 1, 9 * kSecond), 10'000'000);  // a whole second changes nothing
  EXPECT_EQ(step("Z:\\disk", 1, 7 * kSecond + 3), 1);
  EXPECT_EQ(step("Z:\\fat", 2, 7 * kSecond + 3), 2 * kSecond);  // FAT rounds to two seconds
  EXPECT_EQ(host_.asked, 2);                                    // once per device
  EXPECT_EQ(platform::FileSystemOf("Z:\\disk", File(1, 0)).kind, FileSystemKind::kLocalDisk);
  platform::ResetState();
  platform::UseEnv(&host_);
  EXPECT_EQ(step("Z:\\disk", 1, 7 * kSecond), kSecond);
}

TEST_F(FileSystemTest, ADeviceThatCannotBeToldIsAskedAgainAndCountsAsUnknown) {
  // The path names a file on another device than the one looked at.
  EXPECT_EQ(platform::FileSystemOf("Z:\\disk", File(9, 0)).kind, FileSystemKind::kOther);
  EXPECT_EQ(platform::FileSystemOf("Z:\\missing", File(9, 0)).kind, FileSystemKind::kOther);
  EXPECT_TRUE(platform::state().fileSystems.empty());
}

TEST_F(FileSystemTest, ALookIsRacyWithinTheStepAndTheTickOfTheFilesTime) {
  struct Case {
    const char* path;
    uint64_t device;
    int64_t age;  // of the file's time at the look
    bool racy;
  };
  const Case cases[] = {
      {"Z:\\disk", 1, kSecond + kTick, true},
      {"Z:\\disk", 1, kSecond + kTick + 1, false},
      {"Z:\\disk", 1, -1, true},  // a time after the look
      {"Z:\\fat", 2, 2 * kSecond + kTick, true},
      {"Z:\\fat", 2, 2 * kSecond + kTick + 1, false},
      // Times stamped by another machine or a program: never trusted.
      {"Z:\\nfs", 3, 3600 * kSecond, true},
      {"Z:\\fuse", 4, 3600 * kSecond, true},
      {"Z:\\unknown", 5, 3600 * kSecond, true},
  };
  for (const Case& c : cases) {
    const int64_t time = 500 * kSecond;
    EXPECT_EQ(platform::IsRacy(c.path, File(c.device, time), time + c.age), c.racy)
        << c.path << " " << c.age;
  }
}

TEST_F(FileSystemTest, LearnedNanosecondsShrinkTheWindowToTheTick) {
  platform::FileSystemOf("Z:\\disk", File(1, 7 * kSecond + 3));
  const int64_t time = 500 * kSecond + 5;
  EXPECT_TRUE(platform::IsRacy("Z:\\disk", File(1, time), time + 1 + kTick));
  EXPECT_FALSE(platform::IsRacy("Z:\\disk", File(1, time), time + 2 + kTick));
  EXPECT_EQ(platform::LookTime(), host_.now);
}

}  // namespace
