// The mission and survival screens on the whole game (the offscreen device, the sample data's
// labelled sheets, the game's own glyph cache), read back: the mission list with its grades,
// thumb and a title holding format directives; the battle view with each counter; the cleared
// and failed overlays at their phase times with the result box, the first clear's text and a
// later clear without it; the menu layer; the survival select, battle with its counter, and
// result with the unlock text. Every picture is kept in the build folder for a person to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/graphics.h"
#include "engine/task.h"
#include "engine/textcache.h"
#include "engine/texture_slots.h"
#include "game/fighter/chara.h"
#include "game/settings/settings.h"
#include "game/shell/scene.h"
#include "game/solo/mission_entry.h"
#include "game/solo/mission_scene.h"
#include "game/solo/solo_draw.h"
#include "game/solo/survival_scene.h"
#include "platform/audio/audio.h"
#include "platform/gfx/gfx.h"
#include "tests/game/solo/mission/mission_world.h"
#include "tools/sampledata/png_writer.h"

namespace {

using missiontest::VersusWorld;

// Frames until `done`, with the memory sound output mixed alongside: it plays only as far as
// it is mixed, so a voice the select screen waits for ends.
template <class F>
bool MixedFramesUntil(F done, int maxFrames) {
  static std::vector<int16_t> mix;
  const uint32_t frames = plat::kSoundOutputRate * 17 / 1000;
  mix.resize(size_t(frames) * 2);
  for (int i = 0; i < maxFrames; ++i) {
    if (done()) return true;
    plat::MixSoundToMemory(mix.data(), frames);
    VersusWorld::Frame();
  }
  return done();
}

constexpr int kW = 640, kH = 480;
constexpr float kS = 0.625f;

// The sheets' fills (tools/sampledata/select07_sheet.cpp, console_sheet.cpp).
constexpr uint32_t kTitleFill = 0xFF204080;
constexpr uint32_t kGradeA = 0xFFC08020;
constexpr uint32_t kGradeB = 0xFF80A020;
constexpr uint32_t kDigit = 0xFF403020;
constexpr uint32_t kCleared = 0xFFE0A020;
constexpr uint32_t kFailed = 0xFF2040C0;
constexpr uint32_t kResultPicture = 0xFF803020;
constexpr uint32_t kMenuRow = 0xFF203060;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kGreyOfWhite = 0xFF808080;

struct Rgb {
  int r, g, b;
};

bool Near(Rgb p, uint32_t argb, int tolerance = 24) {
  const int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  return std::abs(p.r - r) < tolerance && std::abs(p.g - g) < tolerance && std::abs(p.b - b) < tolerance;
}

std::vector<Rgb> Read(int x, int y, int w, int h) {
  std::vector<uint8_t> p(size_t(w) * h * 4);
  EXPECT_TRUE(plat::gfx::ReadPixels(x, y, w, h, p.data()));
  std::vector<Rgb> out;
  for (size_t i = 0; i < p.size(); i += 4) out.push_back({p[i], p[i + 1], p[i + 2]});
  return out;
}

// Pixels near the colour inside a rectangle of screen pixels.
int Count(int l, int t, int r, int b, uint32_t argb, int tolerance = 24) {
  l = l < 0 ? 0 : l;
  t = t < 0 ? 0 : t;
  r = r > kW ? kW : r;
  b = b > kH ? kH : b;
  if (r <= l || b <= t) return 0;
  int n = 0;
  for (const Rgb& p : Read(l, t, r - l, b - t)) n += Near(p, argb, tolerance);
  return n;
}
// The same in the 1024 x 768 layout.
int CountLayout(float l, float t, float r, float b, uint32_t argb, int tolerance = 24) {
  return Count(int(l * kS), int(t * kS), int(r * kS), int(b * kS), argb, tolerance);
}

void Save(const std::string& name) {
  std::vector<uint8_t> p(size_t(kW) * kH * 4);
  ASSERT_TRUE(plat::gfx::ReadPixels(0, 0, kW, kH, p.data()));
  std::vector<uint32_t> argb(size_t(kW) * kH);
  for (size_t i = 0; i < argb.size(); ++i)
    argb[i] = 0xFF000000u | uint32_t(p[i * 4]) << 16 | uint32_t(p[i * 4 + 1]) << 8 | p[i * 4 + 2];
  sampledata::WriteBytesToFile(std::string(SOLO_SHOT_DIR) + "/" + name, sampledata::EncodePng(kW, kH, argb.data()));
}

std::vector<Rgb> Whole() { return Read(0, 0, kW, kH); }
int Differing(const std::vector<Rgb>& a, const std::vector<Rgb>& b) {
  int n = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    n += std::abs(a[i].r - b[i].r) + std::abs(a[i].g - b[i].g) + std::abs(a[i].b - b[i].b) > 40;
  return n;
}

void Clear() {
  plat::gfx::ClearTarget(0, nullptr, plat::gfx::kClearTarget | plat::gfx::kClearZBuffer | plat::gfx::kClearStencil,
                         0xFF000000, 1.0f, 0);
}

// Draws the current scene twice: texts new to the glyph cache show from the second time.
template <class F>
void Draw(F draw) {
  Clear();
  draw();
  Clear();
  draw();
}

void DrawMission() { DrawMissionScene(nullptr); }
void DrawSurvival() { DrawSurvivalScene(nullptr); }

class SoloDraw : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    started_ = world_.Start(kSceneTitle, &error);
    if (!started_) ADD_FAILURE() << error;
    std::filesystem::create_directories(SOLO_SHOT_DIR);
  }
  static void TearDownTestSuite() { world_.Stop(); }
  void SetUp() override { ASSERT_TRUE(started_); }

  static inline VersusWorld world_;
  static inline bool started_ = false;
};

TEST_F(SoloDraw, MissionListWithGradesThumbAndATitleAsWritten) {
  GameState* gs = GetGameState();
  ASSERT_GE(gs->MissionCount, 12);
  const uint8_t savedCount = gs->MissionProgressCount;
  char* savedTitle = gs->MissionTable[0].Title;
  char directive[] = "%s%n";
  gs->MissionTable[0].Title = directive;
  gs->MissionProgressCount = 3;
  gs->MissionProgressTable[0] = {0, {}, 0, 83.456f};
  gs->MissionProgressTable[1] = {1, {}, 12, 0};
  gs->MissionProgressTable[2] = {7, {}, 0, 5.5f};  // a stored rating past the grades
  ASSERT_TRUE(missiontest::StartMissionScene());
  ASSERT_TRUE(VersusWorld::FramesUntil([] { return g_MissionSubState == kMissionChoosing; }, 100));
  Draw(DrawMission);
  Save("mission_list.png");

  EXPECT_GT(CountLayout(32, 20, 224, 92, kTitleFill), 2000) << "the title banner";
  EXPECT_GT(CountLayout(868, 180, 956, 212, kGradeA), 500) << "row 01's grade";
  EXPECT_GT(CountLayout(868, 212, 956, 244, kGradeB), 500) << "row 02's grade";
  for (uint32_t c : {kGradeA, kGradeB, 0xFF2080A0u, 0xFF6040A0u, 0xFF606060u})
    EXPECT_EQ(CountLayout(868, 246, 956, 274, c, 12), 0) << "no grade for a rating of 7";
  EXPECT_GT(CountLayout(44, 200, 60, 232, kGreyOfWhite, 12), 100) << "the thumb is grey below 11 cleared";
  // The title with directives was cached as it is written and drawn in row 01.
  EXPECT_NE(GetTextCache()->Find("%s%n"), nullptr);
  EXPECT_GT(CountLayout(192, 180, 300, 212, kWhite, 40), 5);

  gs->MissionTable[0].Title = savedTitle;
  gs->MissionProgressCount = savedCount;
  for (int i = 0; i < 3; ++i) gs->MissionProgressTable[i] = MissionProgress{};
}

TEST_F(SoloDraw, BattleViewWithEachCounter) {
  // Mission 1 can be chosen once mission 0 is cleared.
  GetGameState()->MissionProgressCount = 1;
  ASSERT_TRUE(missiontest::StartMissionScene());
  std::string error;
  ASSERT_TRUE(missiontest::PlayMission(1, nullptr, &error)) << error;
  CChara* player = g_MissionCharas[0];
  BattleStats* st = player->GetBattleStats();
  const uint8_t kind = g_MissionData.Kind;
  const uint8_t target = g_MissionData.TargetCount;
  // Each kind's counter: where its digits start (0 for none) and the digits' count.
  const struct {
    uint8_t kind;
    int x;
    int digits;
    const char* picture;
  } rows[] = {
      {0, 96, 1, "counter_remaining.png"},   // 2 opponents left
      {1, 136, 3, "counter_defeated.png"},   // 123 defeated
      {2, 96, 1, "counter_objects.png"},     // 0: more broken than the target
      {7, 16, 2, "counter_times.png"},       // 45 reflections
      {11, 16, 1, "counter_skill_hits.png"}, // 6 hits of skill 2
      {6, 0, 0, "counter_none.png"},
  };
  st->KnockOuts = 123;
  st->PlacedShotsBroken = target + 4u;
  st->BestReflectStreak = 45;
  st->SlotMoveScore[1] = 6;
  for (const auto& r : rows) {
    g_MissionData.Kind = r.kind;
    Draw(DrawMission);
    Save(r.picture);
    for (int d = 0; d < 3; ++d) {
      const int x = r.x + 48 * d, n = Count(x + 2, kH - 200 + 2, x + 46, kH - 200 + 54, kDigit, 12);
      if (d < r.digits) {
        EXPECT_GT(n, 400) << "kind " << int(r.kind) << " digit " << d;
      } else if (r.x) {
        EXPECT_LT(n, 50) << "kind " << int(r.kind) << " digit " << d;
      }
    }
    if (!r.x) {
      EXPECT_LT(Count(0, kH - 210, 300, kH - 130, kDigit, 12), 50) << "no counter for kind 6";
    }
  }
  g_MissionData.Kind = kind;
  GetGameState()->MissionProgressCount = 0;
}

TEST_F(SoloDraw, ClearedAndFailedOverlaysMenuLayerAndTheFirstClearsText) {
  ASSERT_EQ(GetGameState()->MissionProgressCount, 0);
  ASSERT_TRUE(missiontest::StartMissionScene());
  std::string error;
  ASSERT_TRUE(missiontest::PlayMission(0, nullptr, &error)) << error;
  ASSERT_TRUE(missiontest::EndBattle(nullptr)) << "mission 0 is over on its first frame";
  ASSERT_LT(ComputeMissionRating(), 5);
  const uint32_t t = g_MissionScene.Timer;

  // Cleared: the banner grows in, stands, rises, and the box comes under it; the first clear's
  // text under the box only while the mission is not yet recorded as cleared.
  const struct {
    uint32_t t;
    bool box;
    uint8_t clearedBefore;  // missions cleared before this result
    const char* picture;
  } cleared[] = {
      {3990, false, 0, "cleared_before.png"},
      {4160, false, 0, "cleared_growing.png"},
      {5000, false, 0, "cleared_standing.png"},
      {6000, true, 0, "cleared_box.png"},
      {6000, true, 1, "cleared_box_later_clear.png"},
  };
  // White writing in the panel centred at (512, 580).
  auto textInk = [] { return CountLayout(360, 556, 664, 604, kWhite, 40); };
  int firstClearInk = -1;
  std::vector<Rgb> before;
  for (const auto& c : cleared) {
    g_MissionScene.Timer = c.t;
    GetGameState()->MissionProgressCount = c.clearedBefore;
    Draw(DrawMission);
    Save(c.picture);
    if (c.t < 4001) {
      EXPECT_EQ(Count(0, 0, kW, kH, kCleared, 16), 0) << c.t;
      before = Whole();
    } else if (c.t < 4321) {
      EXPECT_GT(Differing(before, Whole()), 20000) << "growing in at " << c.t;
    } else {
      EXPECT_GT(Count(0, 0, kW, kH, kCleared, 16), 5000) << c.t;
    }
    if (c.box) {
      EXPECT_GT(Count(0, 0, kW, 150, kCleared, 16), 5000) << "the banner has risen";
      EXPECT_GT(CountLayout(424, 368, 600, 440, kGradeA, 30) + CountLayout(424, 368, 600, 440, kGradeB, 30), 1000)
          << "the grade at (424, 368)";
      if (c.clearedBefore == 0) {
        EXPECT_NE(GetTextCache()->Find("·新的载入插图已解开"), nullptr) << "the first clear's text";
        firstClearInk = textInk();
        EXPECT_GT(firstClearInk, 150) << "the first clear's text under the box";
      } else {
        ASSERT_GT(firstClearInk, 0);
        EXPECT_LT(textInk(), firstClearInk / 4) << "a later clear: the box without the text";
      }
    }
  }
  GetGameState()->MissionProgressCount = 0;

  // The menu layer once it is open, and only the black cover while an item is carried out.
  g_MissionScene.MenuOpen = 1;
  g_MissionScene.Timer = 200;
  Draw(DrawMission);
  Save("result_menu.png");
  EXPECT_GT(Count(200, 180, 440, 300, kMenuRow, 16), 1000) << "the menu's rows";
  g_MissionSubState = 1;
  g_MissionScene.Fade = 255;
  Draw(DrawMission);
  EXPECT_EQ(Count(200, 180, 440, 300, kMenuRow, 16), 0) << "only the cover";
  EXPECT_GT(Count(0, 0, kW, kH, 0xFF000000, 4), kW * kH - 10);
  g_MissionSubState = 0;
  g_MissionScene.MenuOpen = 0;

  // Failed: the banner grows in, stands, then folds away by 6340 ms.
  g_MissionCharas[0]->GetStatus()->Life = 0.0f;
  ASSERT_EQ(ComputeMissionRating(), 5);
  g_MissionScene.Timer = 3990;
  Draw(DrawMission);
  before = Whole();
  const struct {
    uint32_t at;
    bool solid;   // at full alpha: the sheet's own colour
    bool shown;
  } failed[] = {{4160, false, true}, {5000, true, true}, {6140, false, true}, {6400, false, false}};
  for (const auto& f : failed) {
    g_MissionScene.Timer = f.at;
    Draw(DrawMission);
    Save("failed_" + std::to_string(f.at) + ".png");
    if (f.solid) {
      EXPECT_GT(Count(0, 0, kW, kH, kFailed, 16), 5000) << f.at;
    } else if (f.shown) {
      EXPECT_GT(Differing(before, Whole()), 5000) << f.at;
    } else {
      EXPECT_LT(Differing(before, Whole()), 500) << "gone by 6340 ms";
    }
  }
  g_MissionScene.Timer = t;
}

TEST_F(SoloDraw, SurvivalSelectBattleAndResultWithTheUnlockText) {
  for (TaskNode* n = g_TaskHead->next; n && n->next; n = n->next) n->state = kTaskRemove;
  VersusWorld::Frame();
  ChangeScene(kSceneSurvival);
  ASSERT_TRUE(VersusWorld::FramesUntil([] { return g_SurvivalSubState == kSurvivalChoosing; }, 200));
  Draw(DrawSurvival);
  Save("survival_select.png");
  // The select screen shows the picture under the cursor (texture 9) and the background.
  EXPECT_GT(Count(0, 0, kW, kH, 0xFF000000, 8), 0);
  EXPECT_LT(Count(0, 0, kW, kH, 0xFF000000, 8), kW * kH / 2) << "the screen is drawn";

  VersusWorld::Tap(SDL_SCANCODE_Z);
  ASSERT_TRUE(MixedFramesUntil([] { return g_SurvivalState == kSurvivalIntro && g_SurvivalSubState == 1; }, 600));
  VersusWorld::Tap(SDL_SCANCODE_Z);
  ASSERT_TRUE(VersusWorld::FramesUntil([] { return g_SurvivalState == kSurvivalBattle; }, 400));
  g_SurvivalScene.Totals.Stats.KnockOuts = 4;
  g_SurvivalCharas[0]->GetBattleStats()->KnockOuts = 1;
  Draw(DrawSurvival);
  Save("survival_battle.png");
  EXPECT_GT(Count(16, kH - 184, 136, kH - 144, kTitleFill, 12), 1000) << "the defeated label";
  EXPECT_GT(Count(138, kH - 198, 182, kH - 146, kDigit, 12), 400) << "the totals' 4 and this stage's 1";

  // The result: the run's totals and, with a stored best of 3 and 12 stages, both texts.
  g_SurvivalState = kSurvivalResult;
  g_SurvivalSubState = 1;
  g_SurvivalScene.Fade = 255;
  g_SurvivalScene.ResultFade = 255;
  g_SurvivalScene.StagesCleared = 12;
  const uint32_t best = GetGameState()->SurvivalBest;
  GetGameState()->SurvivalBest = 3;
  Draw(DrawSurvival);
  Save("survival_result.png");
  EXPECT_GT(CountLayout(32, 12, 200, 84, kTitleFill), 1000) << "the survival banner";
  EXPECT_GT(CountLayout(316, 12, 708, 132, kResultPicture), 5000) << "the result picture";
  EXPECT_NE(GetTextCache()->Find("关卡完成"), nullptr);
  EXPECT_NE(GetTextCache()->Find(": 12"), nullptr);
  const std::string unlock = std::string("·游戏地图「沙漠行星」已解开\n（对战、网络模式可用）\n·游戏地图「") + kTrainingGroundName +
                             "」已解开\n（对战、网络模式可用）";
  EXPECT_NE(GetTextCache()->Find(unlock.c_str()), nullptr) << "the unlock text";
  GetGameState()->SurvivalBest = best;
  g_SurvivalState = kSurvivalBattle;
  g_SurvivalSubState = 0;
}

}  // namespace
