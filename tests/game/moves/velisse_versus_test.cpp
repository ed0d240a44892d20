// Velisse against a computer fighter in the offline versus scene, on the whole game in this
// process: 100 s of battle in each of three seeds. Every move either fighter starts must end
// (within 60 s), and on the frame it ends the fighter must be clean: out of states 13-15, move
// slots 5-24 empty, no held loop, opaque, no darkening, no event camera, no grab link, and its
// opponent not left held in state 15.
//
// Velisse is a computer fighter too. Her decision trees alone seldom reach her charged and
// super moves in 100 s, so after the first 20 s come five windows of 16 s, her gauges kept
// full between moves: the computer's own behaviour bits for slot 0, then for slot 1; then her
// trees, with the test starting move 2 (the slot-2 bit would hold the barrier for good, as
// the computer's rule for that bit wants), move 3 and move 4 through the start operations
// whenever she stands free, at most every 4 s, as a player's button would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../versus/scene/versus_world.h"
#include "engine/task.h"
#include "game/battle/computer_chara.h"
#include "game/fighter/chara.h"
#include "game/shell/scene.h"
#include "game/versus/versus_scene.h"

namespace {

using versustest::VersusWorld;

constexpr uint32_t kFrameMs = 17;
constexpr int kBattleFrames = 100 * 1000 / int(kFrameMs);
constexpr int kGraceFrames = 60 * 1000 / int(kFrameMs);

bool InMove(const CChara* c) { return c->Status.ActionState == 13 || c->Status.ActionState == 14; }

constexpr int kNaturalFrames = 20 * 1000 / int(kFrameMs);
constexpr int kWindowFrames = 16 * 1000 / int(kFrameMs);
constexpr uint32_t kWindowBits[5] = {kAiUseSlot0, kAiUseSlot1, 0, 0, 0};
constexpr int kStartEveryFrames = 4000 / int(kFrameMs);

// Velisse is the data set's first character; until the data set gives her her slots she gets
// them here: moves 0-2 charged at 1 a second (2 in guard variant 2), 3 and 4 as supers (4
// first when `finisherFirst`).
void GiveVelisseHerSlots(CChara* c, bool finisherFirst) {
  const uint8_t ids[5] = {0, 1, 2, uint8_t(finisherFirst ? 4 : 3), uint8_t(finisherFirst ? 3 : 4)};
  for (int i = 0; i < 5; ++i) {
    MoveSlot& s = i < 3 ? c->NormalSlot[i] : c->SuperSlot[i - 3];
    if (s.MoveId == ids[i]) continue;
    s.MoveId = ids[i];
    s.ChargeKind = i < 3 ? 1 : 0;
    s.ChargeRate = 1.0f;
    s.Variant = i == 2 ? 2 : 0;
  }
}

std::string Dirty(const CChara* c, const CChara* other) {
  const CharaStatus& s = c->Status;
  std::string what;
  if (s.ActionState >= 13 && s.ActionState <= 15) what += " state " + std::to_string(s.ActionState);
  for (int k = 0; k < 20; ++k)
    if (s.MoveEffect[k]) what += " slot " + std::to_string(k + 5) + " holds an effect";
  if (s.HeldSound != -1 || s.HeldSoundChannel != 255)
    what += " a held loop plays (sound " + std::to_string(s.HeldSound) + ", state " + std::to_string(s.ActionState) +
            ", phase " + std::to_string(s.MovePhase) + ")";
  if (s.Opacity != 1.0f) what += " opacity " + std::to_string(s.Opacity);
  if (s.EventCamera.DarkenAlpha != 0) what += " darkened";
  if (s.EventCamera.Active) what += " event camera on";
  if (s.GrabPartner) what += " grab link";
  if (other->Status.ActionState == 15 && !InMove(other)) what += " opponent left held in state 15";
  return what;
}

class VelisseVersusTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    started_ = world_.Start(kSceneVersus0, &error);
    if (!started_) ADD_FAILURE() << error;
  }
  static void TearDownTestSuite() { world_.Stop(); }
  void SetUp() override { ASSERT_TRUE(started_); }

  static VersusWorld world_;
  static bool started_;
};
VersusWorld VelisseVersusTest::world_;
bool VelisseVersusTest::started_ = false;

TEST_F(VelisseVersusTest, ThreeSeedsOf100Seconds) {
  int startedInAll[68] = {};
  for (unsigned seed = 1; seed <= 3; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // A fresh versus scene for each seed.
    for (TaskNode* t = g_TaskHead->next; t && t->next; t = t->next) t->state = kTaskRemove;
    VersusWorld::Frame();
    ChangeScene(kSceneVersus0);
    ASSERT_TRUE(VersusWorld::FramesUntil([] { return g_VersusSubState == kSelectInput; }, 100));
    BattleSetup& b = g_VersusSetup;
    for (int i = 0; i < kVersusSlots; ++i) {
      b.Slots[i].Type = i < 2 ? kSlotComputer : kSlotEmpty;
      b.Slots[i].Team = uint8_t(i);
      b.Slots[i].CharaChoice = uint8_t(i);
    }
    b.TimeRule = 4;  // no time limit: the test counts the 100 s itself
    b.StockMode = 1;
    b.Stocks = 5;
    b.ComputerLevel = 4;
    b.AwakeningGain = 4;  // the awakening gauge stays full: the super moves come up too
    g_VersusSubState = kRulesStart;
    ASSERT_TRUE(VersusWorld::FramesUntil([] { return g_VersusState == kVersusBattle; }, 2000));
    srand(seed);

    int started[2][68] = {}, ended[2][68] = {};
    bool moving[2] = {};
    int since[2] = {};
    uint8_t id[2] = {};
    int frames = 0, lastStart = -kStartEveryFrames;
    for (; frames < kBattleFrames + kGraceFrames && g_VersusState == kVersusBattle; ++frames) {
      CChara* c[2] = {g_VersusCharas[0], g_VersusCharas[1]};
      ASSERT_TRUE(c[0] && c[1]);
      if (frames >= kBattleFrames && !InMove(c[0]) && !InMove(c[1])) break;
      const int window = frames < kNaturalFrames ? -1 : std::min(4, (frames - kNaturalFrames) / kWindowFrames);
      if (!InMove(c[0]) && !c[0]->Status.MoveHeld) {
        GiveVelisseHerSlots(c[0], window == 4);
        // The behaviour bits start a slot of kind 3 or 4 held, and the start reports nothing
        // started for those kinds, so the held start is never released: the slot windows play
        // their slot as kind 1.
        if (window >= 0 && window < 2) {
          MoveSlot& slot = c[0]->NormalSlot[window];
          if (slot.ChargeKind == 3 || slot.ChargeKind == 4) slot.ChargeKind = 1;
        }
        c[0]->Status.DisabledActions = window < 0 || frames >= kBattleFrames ? 0 : kWindowBits[window];
        if (window >= 0) {
          for (float& g : c[0]->Status.SlotGauge) g = 1.0f;
          c[0]->Status.AwakeningGauge = 100.0f;
        }
        if (window >= 2 && frames < kBattleFrames && c[0]->Status.ActionState == 0 &&
            frames - lastStart >= kStartEveryFrames) {
          if (window == 2 ? c[0]->StartSpecialMove(2, 0, 1, 0) : c[0]->StartSuperMove(0)) lastStart = frames;
        }
      }
      // Her second super at any life, as the no-limit option allows.
      c[0]->Status.NoLimit = 1;
      VersusWorld::Frame(kFrameMs);
      for (int i = 0; i < 2; ++i) {
        CChara* me = g_VersusCharas[i];
        CChara* other = g_VersusCharas[1 - i];
        ASSERT_TRUE(me && other);
        const CharaStatus& s = me->Status;
        ASSERT_TRUE(std::isfinite(s.Position.x) && std::isfinite(s.Position.y) && std::isfinite(s.Position.z));
        ASSERT_TRUE(s.Life >= 0.0f && s.Life <= float(me->MaxLife)) << "fighter " << i << " life " << s.Life;
        if (InMove(me)) {
          if (!moving[i]) {
            moving[i] = true;
            since[i] = frames;
            id[i] = s.MoveId;
            if (id[i] < 68) ++started[i][id[i]];
          }
          ASSERT_LE(frames - since[i], kGraceFrames) << "fighter " << i << " move " << int(id[i]) << " never ends";
        } else if (moving[i]) {
          moving[i] = false;
          if (id[i] < 68) ++ended[i][id[i]];
          const std::string dirt = Dirty(me, other);
          EXPECT_TRUE(dirt.empty()) << "fighter " << i << " after move " << int(id[i]) << ":" << dirt;
        }
      }
    }
    EXPECT_FALSE(moving[0] || moving[1]) << "a move still runs 60 s after the 100 s";
    std::printf("seed %u: %.1f s of battle%s; moves started/ended:", seed, frames * kFrameMs / 1000.0,
                g_VersusState == kVersusBattle ? "" : " (the round ended)");
    for (int i = 0; i < 2; ++i)
      for (int m = 0; m < 68; ++m)
        if (started[i][m]) {
          std::printf(" %s %d: %d/%d", i == 0 ? "Velisse" : "opponent", m, started[i][m], ended[i][m]);
          EXPECT_EQ(started[i][m], ended[i][m]) << "fighter " << i << " move " << m;
          if (i == 0) startedInAll[m] += started[i][m];
        }
    std::printf("\n");
  }
  for (int m = 0; m <= 4; ++m) EXPECT_GT(startedInAll[m], 0) << "Velisse never started move " << m;
  // Out of the battle, as a player leaving it would.
  for (TaskNode* t = g_TaskHead->next; t && t->next; t = t->next) t->state = kTaskRemove;
  VersusWorld::Frame();
}

}  // namespace
