// The story battle view on the whole game (the offscreen device, the sample data's labelled
// console sheet), read back: a stage loaded by the story scene itself, drawn in the battle
// states with the player's HUD and the row of team plates whose pips count the stocks left,
// and in the event states without either. Pictures are kept in the build folder for a
// person to look at.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/task.h"
#include "game/shell/scene.h"
#include "game/solo/story_data.h"
#include "game/solo/story_scene.h"
#include "platform/gfx/gfx.h"
#include "tools/sampledata/png_writer.h"
#include "versus_world.h"

namespace {

using versustest::VersusWorld;

constexpr int kW = 640, kH = 480;

// Fills of the console sheet (tools/sampledata/console_sheet.cpp): the HUD's ground, and the
// team plates and stock pips of teams 0 and 1.
constexpr uint32_t kHudGround = 0xFF304050;
constexpr uint32_t kTeam0 = 0xFFC02020;
constexpr uint32_t kTeam1 = 0xFF20A020;

struct Rgb {
  int r, g, b;
};

bool Near(Rgb p, uint32_t argb, int tolerance) {
  const int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance;
}

int Count(int l, int t, int r, int b, uint32_t argb, int tolerance = 12) {
  std::vector<uint8_t> p(size_t(r - l) * (b - t) * 4);
  EXPECT_TRUE(plat::gfx::ReadPixels(l, t, r - l, b - t, p.data()));
  int n = 0;
  for (size_t i = 0; i < p.size(); i += 4) n += Near({p[i], p[i + 1], p[i + 2]}, argb, tolerance);
  return n;
}

void Save(const std::string& name) {
  std::vector<uint8_t> p(size_t(kW) * kH * 4);
  ASSERT_TRUE(plat::gfx::ReadPixels(0, 0, kW, kH, p.data()));
  std::vector<uint32_t> argb(size_t(kW) * kH);
  for (size_t i = 0; i < argb.size(); ++i)
    argb[i] = 0xFF000000u | uint32_t(p[i * 4]) << 16 | uint32_t(p[i * 4 + 1]) << 8 | p[i * 4 + 2];
  sampledata::WriteBytesToFile(std::string(STORY_SHOT_DIR) + "/" + name, sampledata::EncodePng(kW, kH, argb.data()));
}

// The scene's draw, twice: texts new to the glyph cache show from the second time.
void Draw() {
  for (int i = 0; i < 2; ++i) {
    plat::gfx::ClearTarget(0, nullptr, plat::gfx::kClearTarget | plat::gfx::kClearZBuffer | plat::gfx::kClearStencil,
                           0xFF000000, 1.0f, 0);
    DrawStoryScene(nullptr);
  }
}

// At 640 wide the row of two teams starts at 224: plate i at 224 + 96 i, 96 x 24 from y 4,
// and its pips 14 x 8 from x = 244 + 96 i + 14 j, y 12. Team 0's pips lie under team 1's
// plate, drawn after them; team 1's from the sixth on reach past its plate's right edge at
// 416, so the row ends at 340 + 14 x stocks.
int PlateArea(int i, uint32_t colour) { return Count(224 + 96 * i, 4, 320 + 96 * i, 28, colour); }
// Team 1's stock pips: light on its plate, five to a row from x 340, rows 10 apart from y 12.
constexpr uint32_t kTeam1Pip = 0xFFA0FFA0;
bool PipRowShown(int row) { return Count(340, 14 + 10 * row, 354, 18 + 10 * row, kTeam1Pip, 24) > 10; }
int PipRowEnd(int row) {
  for (int x = 480; x > 340; --x)
    if (Count(x - 1, 14 + 10 * row, x, 18 + 10 * row, kTeam1Pip, 24) > 0) return x;
  return 340;
}
int HudArea() { return Count(0, 300, 320, 480, kHudGround); }

class StoryBattleDraw : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    started_ = world_.Start(kSceneTitle, &error);
    if (!started_) ADD_FAILURE() << error;
    std::filesystem::create_directories(STORY_SHOT_DIR);
    if (started_) LoadTimedStage();
  }
  static void TearDownTestSuite() { world_.Stop(); }
  void SetUp() override { ASSERT_TRUE(loaded_); }

  // The story scene from the title, story 3 chosen, and its first stage (a stock battle of
  // two teams with nine stocks each) loaded by the scene's own load state.
  static void LoadTimedStage() {
    for (TaskNode* t = g_TaskHead->next; t && t->next; t = t->next) t->state = kTaskRemove;
    VersusWorld::Frame();
    ChangeScene(kSceneStory);
    if (!VersusWorld::FramesUntil([] { return g_StoryScene.State == kStorySelect && g_StoryScene.SubState == 2; }, 300))
      return;
    // The decision made: the panel already faded out, the story file is read next pass.
    g_StoryScene.Cursor = 3;
    g_StoryScene.SubState = 4;
    g_StoryScene.PanelAlpha = 0;
    if (!VersusWorld::FramesUntil([] { return g_StoryScene.State == kStoryPrologueState; }, 10)) return;
    g_StoryScene.State = kStoryLoad;
    g_StoryScene.SubState = 0;
    VersusWorld::Frame();
    const StoryStage* st = CurrentStoryStage();
    loaded_ = g_StoryScene.State == kStoryIntroCard && st && st->stockMode == 1 && st->teamStocks == 9 &&
              st->fighterCount == 2 && g_StoryScene.Charas[0] && g_StoryScene.Charas[1];
    if (!loaded_) ADD_FAILURE() << "story 3's first stage did not load as a stock battle of two";
  }

  // The scene put into `state` with nothing over the view.
  static void Enter(uint8_t state) {
    StoryScene& sc = g_StoryScene;
    sc.State = state;
    sc.SubState = state == kStoryEventsBefore ? kEventsRun : 0;
    sc.FadeAlpha = 0;
    sc.PanelAlpha = 0;
    sc.Paused = 0;
    sc.EventCamera = state == kStoryEventsBefore ? 1 : 0;
  }

  static inline VersusWorld world_;
  static inline bool started_ = false;
  static inline bool loaded_ = false;
};

TEST_F(StoryBattleDraw, BattleShowsTheHudAndOnePlatePerTeamWithItsStocksLeft) {
  StoryStage* st = CurrentStoryStage();
  Enter(kStoryBattle);
  const struct {
    uint8_t stocks;  // team 1's stocks left
    int pipRows;     // five to a row: none runs on under the plate to its right
    int lastRowEnd;  // where the last row's pips end
  } rows[] = {{9, 2, 396}, {7, 2, 368}, {6, 2, 354}, {5, 1, 410}, {1, 1, 354}};
  for (const auto& r : rows) {
    SCOPED_TRACE(int(r.stocks));
    st->TeamStocksLeft[1] = r.stocks;
    Draw();
    if (r.stocks == 9) Save("battle_hud_stocks_640.png");
    EXPECT_GT(HudArea(), 2000) << "the player's HUD";
    EXPECT_GT(PlateArea(0, kTeam0), 900) << "team 0's plate";
    EXPECT_GT(PlateArea(1, kTeam1), 900) << "team 1's plate";
    for (int row = 0; row < 3; ++row) EXPECT_EQ(PipRowShown(row), row < r.pipRows) << "pip row " << row;
    EXPECT_NEAR(PipRowEnd(r.pipRows - 1), r.lastRowEnd, 2) << "one pip per stock left";
    EXPECT_EQ(Count(416, 12, 480, 40, kTeam1Pip, 24), 0) << "no pip past the plate";
  }
  st->TeamStocksLeft[1] = 9;
}

TEST_F(StoryBattleDraw, BattleEndKeepsThemAndAKnockoutBattleHasNoRow) {
  StoryStage* st = CurrentStoryStage();
  Enter(kStoryBattleEnd);
  Draw();
  EXPECT_GT(HudArea(), 2000);
  EXPECT_GT(PlateArea(1, kTeam1), 900);
  st->stockMode = 0;
  Enter(kStoryBattle);
  Draw();
  Save("battle_hud_knockout_640.png");
  st->stockMode = 1;
  EXPECT_GT(HudArea(), 2000) << "the HUD stays";
  EXPECT_LT(PlateArea(0, kTeam0), 100) << "no stock row in a knockout battle";
  EXPECT_LT(PlateArea(1, kTeam1), 100);
}

TEST_F(StoryBattleDraw, EventsShowTheViewWithoutHudOrStockRow) {
  Enter(kStoryEventsBefore);
  Draw();
  Save("events_view_640.png");
  EXPECT_LT(HudArea(), 200);
  EXPECT_LT(PlateArea(0, kTeam0), 100);
  EXPECT_LT(PlateArea(1, kTeam1), 100);
  // The view itself is there: the stage fills the screen.
  EXPECT_LT(Count(0, 0, kW, kH, 0xFF000000, 4), kW * kH / 4);
}

}  // namespace
