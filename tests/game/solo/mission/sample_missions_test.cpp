// The sample missions as the game reads them: every one is accepted, every fighter starts on
// its stage's floor, and between them they hold what the mission mode must be shown doing
// (the kinds with their own rules, reinforcements, the crowds on a stage that holds their
// circle, the flag words, no limit, the single object, a "%" in a header); the list names
// them all and the Loading pack holds the eighteen illustrations as pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/textreader.h"
#include "game/shell/startup.h"
#include "game/solo/mission_entry.h"
#include "game/solo/mission_scene.h"
#include "tools/sampledata/dataset/dataset.h"
#include "tools/sampledata/mission_writer.h"
#include "tools/sampledata/sample_stages.h"

namespace {

// `header` comes from ReadMissionEntry and `body` from ReadMissionData; `ok` holds only the body
// reader's result, because a failed header read already ends Read through its assertion.
struct ReadMission {
  MissionEntry header{};
  MissionData body{};
  bool ok = false;
};

// Mission i's text through the game's two readers, as the list and the scene read it.
void Read(int i, ReadMission* out) {
  const std::string text = sampledata::WriteMissionText(sampledata::SampleMission(i));
  CTextReader r;
  // Each reader gets its own CTextReader over the same text, so the body is read from the start,
  // not from where the header stopped.
  ASSERT_TRUE(r.SetText(text.data(), int(text.size())));
  ASSERT_EQ(ReadMissionEntry(&r, &out->header), 1);
  CTextReader body;
  ASSERT_TRUE(body.SetText(text.data(), int(text.size())));
  // Set before reading; the crowd test names missions by this number in its messages.
  out->body.MissionNumber = uint32_t(i);
  // A failed body read is kept as false rather than asserted here, so the first test reports it
  // with the mission's index.
  out->ok = ReadMissionData(&body, &out->body) == 1;
}

class SampleMissions : public ::testing::Test {
 protected:
  // Every mission is read once for the whole suite. An ASSERT inside Read only returns from that
  // call, so the remaining missions are still read.
  static void SetUpTestSuite() {
    missions_.resize(sampledata::kMissionCount);
    for (int i = 0; i < sampledata::kMissionCount; ++i) Read(i, &missions_[i]);
  }
  // Both parts of every mission are freed, whether or not its read succeeded.
  static void TearDownTestSuite() {
    for (ReadMission& m : missions_) {
      FreeMissionEntry(&m.header);
      FreeMissionData(&m.body);
    }
  }
  static bool Any(bool (*has)(const ReadMission&)) {
    for (const ReadMission& m : missions_)
      if (has(m)) return true;
    return false;
  }
  // Shared by all tests of the suite; `inline` lets it be defined in the class.
  static inline std::vector<ReadMission> missions_;
};

TEST_F(SampleMissions, EveryMissionIsReadAndStartsOnItsFloor) {
  const std::vector<sampledata::SampleStage> stages = sampledata::SampleStages();
  for (int i = 0; i < sampledata::kMissionCount; ++i) {
    const MissionData& d = missions_[i].body;
    ASSERT_TRUE(missions_[i].ok) << "mission " << i;
    // The stage index must be checked before `stages` is indexed with it.
    ASSERT_LT(d.Stage, stages.size()) << "mission " << i;
    const auto& h = stages[d.Stage].Desc.HalfExtents;
    for (int f = 0; f < d.CharaCount; ++f) {
      const CVector3& p = d.Fighters[f].BattlePosition;
      // The floor is taken as a box centred on the origin: with a half extent of 500, x must lie
      // strictly between -500 and 500; height is not checked.
      EXPECT_LT(std::fabs(p.x), h[0]) << "mission " << i << " fighter " << f;
      EXPECT_LT(std::fabs(p.z), h[2]) << "mission " << i << " fighter " << f;
    }
  }
}

TEST_F(SampleMissions, MissionsZeroAndOne) {
  const MissionData& zero = missions_[0].body;
  EXPECT_EQ(zero.Kind, kMissionDefeatAll);
  ASSERT_GE(zero.CharaCount, 2);
  for (int f = 0; f < zero.CharaCount; ++f) EXPECT_EQ(zero.Fighters[f].Team, 0) << "everyone on the player's team";

  const MissionData& one = missions_[1].body;
  EXPECT_EQ(missions_[1].header.Kind, kMissionDefeatMany);
  EXPECT_EQ(one.Kind, kMissionDefeatMany);
  bool opponent = false;
  // Each later fighter is compared with fighter 0's team; one difference is enough.
  for (int f = 1; f < one.CharaCount; ++f) opponent |= one.Fighters[f].Team != one.Fighters[0].Team;
  EXPECT_TRUE(opponent);
}

TEST_F(SampleMissions, TheRulesTheModeShows) {
  EXPECT_TRUE(Any([](const ReadMission& m) {
    return m.body.Kind == kMissionProtect && m.body.CharaCount >= 3 &&
           m.body.Fighters[1].Team == m.body.Fighters[0].Team;
  })) << "kind 8 protecting an ally against opponents";
  // Kinds 10, 11 and 12 must each appear with the same kind in both the header and the body.
  for (uint8_t kind : {10, 11, 12}) {
    bool found = false;
    for (const ReadMission& m : missions_) found |= m.header.Kind == kind && m.body.Kind == kind;
    EXPECT_TRUE(found) << "kind " << int(kind);
  }
  // A mission with more characters than are on the field at once must bring the others in later.
  EXPECT_TRUE(Any([](const ReadMission& m) { return m.body.CharaCount > m.body.OnFieldCount; }))
      << "reinforcements";
  EXPECT_TRUE(Any([](const ReadMission& m) { return m.body.Kind == kMissionBreakObjects && m.body.PlacedRule == 0; }))
      << "kind 2 with its single object";
  EXPECT_TRUE(Any([](const ReadMission& m) {
    for (int f = 0; f < m.body.CharaCount; ++f)
      if (m.body.Fighters[f].NoLimit) return true;
    return false;
  })) << "no limit";
  // Fighter 0 must carry exactly the weak-player value, and another fighter exactly the
  // near-centre value. The next check tests only a bit.
  EXPECT_TRUE(Any([](const ReadMission& m) {
    return m.body.Fighters[0].DisabledActions == kMissionWeakPlayer &&
           [&] {
             for (int f = 1; f < m.body.CharaCount; ++f)
               if (m.body.Fighters[f].DisabledActions == kMissionNearCentre) return true;
             return false;
           }();
  })) << "the weak player and an opponent near the centre";
  EXPECT_TRUE(Any([](const ReadMission& m) { return (m.body.Fighters[0].DisabledActions & kMissionNoFirstTarget) != 0; }))
      << "a player aiming at nobody";
  EXPECT_TRUE(Any([](const ReadMission& m) {
    for (const char* t : m.header.Texts)
      if (t && strchr(t, '%')) return true;
    // A null title is skipped; entries in `Texts` may be null too.
    return m.header.Title && strchr(m.header.Title, '%');
  })) << "a \"%\" in a header text";
}

TEST_F(SampleMissions, TheCrowdsStandOnAStageThatHoldsTheirCircle) {
  const std::vector<sampledata::SampleStage> stages = sampledata::SampleStages();
  for (uint8_t kind : {kMissionDefeatAll, kMissionDefeatMany}) {
    bool found = false;
    for (const ReadMission& m : missions_) {
      const MissionData& d = m.body;
      // Only crowds count, meaning at least kMissionCrowd fighters on the field at once.
      if (d.Kind != kind || d.OnFieldCount < kMissionCrowd) continue;
      found = true;
      const auto& h = stages[d.Stage].Desc.HalfExtents;
      // The smaller half extent must clear the circle by 10: with a radius of 200, both half
      // extents must exceed 210.
      EXPECT_GT(std::fmin(h[0], h[2]), kMissionCircleRadius + 10.0f) << "mission " << d.MissionNumber;
    }
    EXPECT_TRUE(found) << "a crowd of kind " << int(kind);
  }
}

TEST(SampleMissionFiles, TheListAndTheIllustrations) {
  // One list per pack, indexed by the kPack constants.
  std::vector<sampledata::PackSource> packs[10];
  std::vector<std::pair<std::string, std::string>> loose;
  sampledata::AddSampleMissions(packs, &loose);
  sampledata::ReleaseLabelFonts();
  ASSERT_EQ(packs[kPackMissionData].size(), size_t(sampledata::kMissionCount));
  ASSERT_EQ(loose.size(), 1u);
  EXPECT_EQ(loose[0].first, "Data\\MissionUnity.dat");
  // Illustration numbers with an empty name are skipped. Every named one must be in the Loading
  // pack and begin with "BM", the bitmap header.
  for (int n = 0; n < kMissionIllustrations; ++n) {
    const std::string name = MissionIllustration(uint32_t(n));
    if (name.empty()) continue;
    bool found = false;
    for (const sampledata::PackSource& e : packs[kPackLoading]) {
      if (e.name != name) continue;
      found = true;
      EXPECT_EQ(e.bytes.compare(0, 2, "BM"), 0) << name;
    }
    EXPECT_TRUE(found) << name;
  }
  // The exact count also rules out entries beyond the named illustrations.
  EXPECT_EQ(packs[kPackLoading].size(), 18u);
}

}  // namespace
