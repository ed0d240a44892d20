// The versus screens drawn on the offscreen device with the labelled sample sheets, read back:
// the select screen's slots with faces cut by the mask, the open ring, the rules screen in both
// variants, banners and menu panels at fixed timer values, and only the black fill while an
// outcome fades in. Every picture is kept in the build folder for a person to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/graphics.h"
#include "engine/renderstate.h"
#include "engine/meshslots.h"
#include "engine/texture_slots.h"
#include "game/battle/stage.h"
#include "game/fighter/chara.h"
#include "game/settings/settings.h"
#include "game/versus/versus_draw.h"
#include "game/versus/versus_layout.h"
#include "game/versus/versus_scene.h"
#include "platform/gfx/gfx.h"
#include "platform/os/window.h"
#include "support/core_scratch.h"
#include "tools/sampledata/dataset/dataset.h"
#include "tools/sampledata/dataset_canvas.h"
#include "tools/sampledata/png_writer.h"

namespace {

namespace vl = versus_layout;

struct Rgb {
  int r, g, b;
};

bool Near(Rgb p, uint32_t argb, int tolerance = 24) {
  int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  return std::abs(p.r - r) < tolerance && std::abs(p.g - g) < tolerance && std::abs(p.b - b) < tolerance;
}

// A sheet colour as the screen shows it through a tint (white, grey 0x80 or yellow).
uint32_t Tinted(uint32_t fill, uint32_t tint) {
  auto ch = [&](int shift) { return (((fill >> shift) & 0xFF) * ((tint >> shift) & 0xFF) / 255) << shift; };
  return 0xFF000000u | ch(16) | ch(8) | ch(0);
}

// The sheets' fills this test looks for (tools/sampledata/versus_sheets.cpp).
constexpr uint32_t kFace0 = 0xFFA06050;       // face index 0 on sheet 0
constexpr uint32_t kFace1Second = 0xFF509080; // face index 1 on sheet 1
constexpr uint32_t kRandomFaceFill = 0xFF505050;
constexpr uint32_t kPanelGround = 0xFF182430;
constexpr uint32_t kComBadge = 0xFF40A040;
constexpr uint32_t kPip = 0xFFFFC040;
constexpr uint32_t kEmpty = 0xFF808080;
constexpr uint32_t kCursorYellow = 0xFFFFD040;
constexpr uint32_t kCentre = 0xFFE08020;
constexpr uint32_t kCard0 = 0xFFB06040;
constexpr uint32_t kCard1 = 0xFF808050;
constexpr uint32_t kRulesLabel = 0xFF404850;
constexpr uint32_t kRulesValue = 0xFF506070;
constexpr uint32_t kStage8 = 0xFF804070;      // stage picture 8, texture 15
constexpr uint32_t kStage2 = 0xFF507070;      // stage picture 2, texture 14
constexpr uint32_t kReady = 0xFFC04020;
constexpr uint32_t kLose = 0xFF2040C0;
constexpr uint32_t kPanelEdge = 0xFF6080C0;
constexpr uint32_t kGround = 0xFF808080;      // the cleared screen behind the 2D pieces

class VersusDraw : public ::testing::Test {
 protected:
  static constexpr int kW = 640, kH = 480;
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_TRUE(app_.CreateMainWindow(nullptr, "versus draw test", kW, kH, 101, plat::DefaultWindowProc));
    ASSERT_TRUE(InitGraphics(&app_, 32, 1, 0));
    vorn_test::ScratchFolder scratch;
    const struct {
      uint16_t slot;
      const char* name;
    } sheets[] = {{2, "Select_01"},       {3, "Select_04"},     {4, "Select_05"},     {5, "Select_06"},
                  {7, "StencilMask_01"},  {12, "CharaFace_01"}, {13, "CharaFace_02"}, {14, "StageSam_01"},
                  {15, "StageSam_02"},    {16, "BgmName_01"},   {17, "Select_02"},    {18, "Select_03"},
                  {19, "Console_01"}};
    for (const auto& s : sheets) {
      std::string file = std::string(s.name) + ".dds";
      ASSERT_TRUE(vorn_test::ScratchFolder::Write(
          file, sampledata::PictureForEntry(std::string("Texture\\Battle\\") + s.name + ".dds")));
      ASSERT_TRUE(LoadTextureFromFile(file.c_str(), s.slot)) << s.name;
    }
    // The arena's box, which the battle view draws when the boundary is always shown.
    ASSERT_TRUE(vorn_test::ScratchFolder::Write("StageWall.x", sampledata::MeshForEntry("Model\\Stage\\StageWall.x")));
    ASSERT_TRUE(LoadXMeshFromFile("StageWall.x", 0));
    sampledata::ReleaseLabelFonts();
    std::filesystem::create_directories(VERSUS_SHOT_DIR);
  }
  static void TearDownTestSuite() {
    ReleaseAllTextures();
    ReleaseAllXMeshes();
    ShutdownGraphics();
    plat::DestroyMainWindow();
  }

  void SetUp() override {
    // Four selectable characters: face indices 0..3, face sheets 0, 1, 0, 1.
    GameState* gs = GetGameState();
    saved_ = *gs;
    for (int i = 0; i < 4; ++i) {
      defs_[i].PortraitIndex = uint8_t(i);
      defs_[i].SelectIndex = uint8_t(i % 2);
      defs_[i].WeightClass = uint8_t(i % 3);
    }
    gs->CharaTable = defs_;
    gs->CharaCount = 4;
    gs->SelectableCharaCount = 4;
    for (int i = 0; i < 14; ++i) gs->CharaList[i] = i < 4 ? uint8_t(i) : 0xFF;
    gs->SelectableStageCount = 3;
    const uint8_t stages[9] = {0, 8, 2, 255, 255, 255, 255, 255, 255};
    for (int i = 0; i < 9; ++i) gs->StageList[i] = stages[i];
    gs->BuiltinBgmCount = 16;
    gs->TotalBgmCount = 18;
    for (int i = 0; i < 16; ++i) gs->BgmList[i] = uint8_t(i);
    GetSettings()->Resolution = 0;

    g_VersusSetup = BattleSetup{};
    g_VersusState = kVersusSelect;
    g_VersusSubState = kSelectInput;
    g_VersusOverlayFade = g_VersusSelectFade = 255;
    g_VersusCursor = g_VersusRow = g_VersusItemChosen = g_VersusChoiceMade = 0;
    g_VersusPanelAnimation = 0;
    g_VersusTimer = 0;
    g_VersusMenuOpen = 0;
    g_VersusWinner = kNoWinner;
    g_VersusStage = nullptr;
    for (CChara*& c : g_VersusCharas) c = nullptr;
  }
  void TearDown() override { *GetGameState() = saved_; }

  static void Clear(uint32_t argb = kGround) {
    plat::gfx::ClearTarget(0, nullptr, plat::gfx::kClearTarget | plat::gfx::kClearZBuffer | plat::gfx::kClearStencil,
                           argb, 1.0f, 0);
  }
  static std::vector<Rgb> Read(int x, int y, int w, int h) {
    std::vector<uint8_t> p(size_t(w) * h * 4);
    EXPECT_TRUE(plat::gfx::ReadPixels(x, y, w, h, p.data()));
    std::vector<Rgb> out;
    for (size_t i = 0; i < p.size(); i += 4) out.push_back({p[i], p[i + 1], p[i + 2]});
    return out;
  }
  // A point of the 1024 x 768 layout on the 640 x 480 screen.
  static Rgb AtLayout(float x, float y) { return Read(int(x * 0.625f), int(y * 0.625f), 1, 1)[0]; }
  static Rgb At(int x, int y) { return Read(x, y, 1, 1)[0]; }
  // Pixels near the colour inside a rectangle of the layout.
  static int CountLayout(float l, float t, float r, float b, uint32_t argb, int tolerance = 24) {
    int x0 = int(l * 0.625f), y0 = int(t * 0.625f), x1 = int(r * 0.625f), y1 = int(b * 0.625f);
    int n = 0;
    for (const Rgb& p : Read(x0, y0, x1 - x0, y1 - y0)) n += Near(p, argb, tolerance);
    return n;
  }
  static int Count(int l, int t, int r, int b, uint32_t argb, int tolerance = 24) {
    int n = 0;
    for (const Rgb& p : Read(l, t, r - l, b - t)) n += Near(p, argb, tolerance);
    return n;
  }
  static void Save(const std::string& name) {
    std::vector<uint8_t> p(size_t(kW) * kH * 4);
    ASSERT_TRUE(plat::gfx::ReadPixels(0, 0, kW, kH, p.data()));
    std::vector<uint32_t> argb(size_t(kW) * kH);
    for (size_t i = 0; i < argb.size(); ++i)
      argb[i] = 0xFF000000u | uint32_t(p[i * 4]) << 16 | uint32_t(p[i * 4 + 1]) << 8 | p[i * 4 + 2];
    sampledata::WriteBytesToFile(std::string(VERSUS_SHOT_DIR) + "/" + name, sampledata::EncodePng(kW, kH, argb.data()));
  }

  static void Slot(int i, uint8_t type, uint8_t choice, uint8_t team, uint8_t handicap) {
    PlayerSlot& s = g_VersusSetup.Slots[i];
    s.Type = type;
    s.CharaChoice = choice;
    s.Team = team;
    s.Handicap = handicap;
  }

  static CApplication app_;
  GameState saved_;
  CCharaData defs_[4];
};
CApplication VersusDraw::app_;

TEST_F(VersusDraw, SelectScreenSlotsFacesInsideTheMaskBadgesAndCursor) {
  Slot(0, kSlotPlayer1, 0, 0, 3);
  Slot(1, kSlotComputer, 1, 1, 5);
  Slot(2, kSlotPlayer2, 4, 2, 5);  // the random card
  Slot(3, kSlotEmpty, 0, 3, 5);
  g_VersusCursor = 3;
  Clear(0xFF000000);
  DrawVersusSelectScreen();
  Save("select_slots.png");

  // Slot 0's face shows inside the mask's window and not in the slanted part outside it.
  EXPECT_TRUE(Near(AtLayout(300, 250), kFace0));
  EXPECT_TRUE(Near(AtLayout(50, 300), kPanelGround)) << "the face is cut by the mask";
  EXPECT_GT(CountLayout(40, 150, 420, 300, kFace0), 3000);
  EXPECT_EQ(CountLayout(40, 150, 62, 300, kFace0), 0);
  // Slot 1 (face sheet 1) and slot 2 (random).
  EXPECT_TRUE(Near(AtLayout(760, 250), kFace1Second));
  EXPECT_TRUE(Near(AtLayout(300, 560), kRandomFaceFill));
  // The computer badge is moved by (-10, 5) from the badge place; the humans' are not.
  EXPECT_GT(CountLayout(538, 128, 546, 150, kComBadge, 8), 4);
  EXPECT_EQ(CountLayout(623, 125, 629, 150, kComBadge, 8), 0);
  // Three handicap pips on slot 0: the third is there, a fourth is not.
  EXPECT_GT(CountLayout(50 + 52 + 84, 368, 50 + 52 + 84 + 36, 396, kPip), 100);
  EXPECT_EQ(CountLayout(50 + 52 + 126, 368, 50 + 52 + 126 + 36, 396, kPip), 0);
  // The empty slot shows its plate under the badge place; the cursor frame lies on it, and the
  // centre button is grey while the cursor is on a slot.
  EXPECT_GT(CountLayout(548, 692, 604, 707, kEmpty), 50);
  EXPECT_GT(CountLayout(560, 424, 960, 428, kCursorYellow), 200);
  EXPECT_TRUE(Near(AtLayout(430, 470), Tinted(kCentre, 0xFF808080)));

  // With the cursor on the centre the button is lit and no cursor frame is drawn.
  g_VersusCursor = 4;
  Clear(0xFF000000);
  DrawVersusSelectScreen();
  Save("select_centre.png");
  EXPECT_TRUE(Near(AtLayout(430, 470), kCentre));
  EXPECT_EQ(CountLayout(560, 424, 960, 428, kCursorYellow), 0);
  // The whole screen is at the scale: the centre button's top left at (260, 225).
  EXPECT_FALSE(Near(At(258, 227), kCentre));
  EXPECT_TRUE(Near(At(262, 229), kCentre));
}

TEST_F(VersusDraw, OpenPanelShowsTheRingWithTheChosenCardInFront) {
  Slot(0, kSlotPlayer1, 0, 0, 5);
  Slot(1, kSlotComputer, 1, 1, 5);
  g_VersusCursor = 0;
  g_VersusItemChosen = 1;
  g_VersusRow = kRowChara;
  Clear(0xFF000000);
  DrawVersusSelectScreen();
  Save("select_ring.png");
  // The chosen card at the front, below the centre, at 1.4 in its frame; card 1 a fifth of a
  // turn away.
  EXPECT_GT(Count(300, 310, 340, 345, kCard0), 300);
  EXPECT_GT(Count(282, 285, 358, 370, kCursorYellow), 100) << "the chosen card's frame";
  EXPECT_GT(Count(370, 268, 396, 294, kCard1) + Count(244, 268, 270, 294, kCard1), 200);
  // The row highlight of row 1 lies over slot 0.
  // While opening, the ring has not spread yet: at 0 ms every card sits at the centre.
  g_VersusPanelAnimation = kPanelOpening;
  g_VersusTimer = 0;
  Clear(0xFF000000);
  DrawVersusSelectScreen();
  Save("select_ring_opening.png");
  EXPECT_EQ(Count(300, 310, 340, 345, kCard0), 0);
  EXPECT_GT(Count(305, 225, 335, 255, kCard1) + Count(305, 225, 335, 255, kCard0), 200);
}

TEST_F(VersusDraw, RulesScreenBothVariants) {
  Slot(0, kSlotPlayer1, 0, 0, 5);
  Slot(1, kSlotComputer, 1, 1, 5);
  g_VersusSubState = kRulesInput;
  g_VersusSetup.StageChoice = 1;   // stage 8: texture 15
  g_VersusSetup.MusicChoice = 17;  // the second user file
  g_VersusSetup.TimeRule = 0;
  g_VersusSetup.Stocks = 3;
  g_VersusSetup.ComputerLevel = 2;
  g_VersusCursor = 3;              // stocks, but stock mode is off
  Clear(0xFF000000);
  DrawVersusSelectScreen();
  Save("rules_variant0.png");
  EXPECT_TRUE(Near(AtLayout(505, 240), kStage8));
  // Item 3 stays grey under the cursor outside stock mode, its digits too.
  EXPECT_TRUE(Near(AtLayout(146, 410), Tinted(kRulesLabel, 0xFF808080), 8));
  EXPECT_GT(CountLayout(622, 380, 638, 408, Tinted(kRulesValue, 0xFF808080), 10), 20);
  // The chosen time (100 s) is yellow, the others white.
  EXPECT_GT(CountLayout(500, 478, 550, 508, Tinted(kRulesValue, 0xFFFFFF00), 10), 200);
  EXPECT_GT(CountLayout(590, 478, 640, 508, kRulesValue, 10), 200);
  // In stock mode the cursor lights item 3.
  g_VersusSetup.StockMode = 1;
  Clear(0xFF000000);
  DrawVersusSelectScreen();
  EXPECT_TRUE(Near(AtLayout(146, 410), kRulesLabel, 8));

  // Variant 1: its own title, stage, music and start only; stage 2 from texture 14.
  g_VersusSetup.Variant = 1;
  g_VersusSetup.StageChoice = 2;
  g_VersusSetup.MusicChoice = 3;
  g_VersusCursor = 0;
  Clear(0xFF000000);
  DrawVersusSelectScreen();
  Save("rules_variant1.png");
  EXPECT_TRUE(Near(AtLayout(505, 240), kStage2));
  EXPECT_FALSE(Near(AtLayout(146, 502), Tinted(kRulesLabel, 0xFF808080), 10)) << "no time item";
  EXPECT_TRUE(Near(AtLayout(184, 730), Tinted(kRulesLabel, 0xFF808080), 8)) << "start item";
}

TEST_F(VersusDraw, IntroBannerAndOnlyTheFillWhileTheOverlayFades) {
  g_VersusState = kVersusIntro;
  g_VersusSubState = 4;
  g_VersusOverlayFade = 0;
  g_VersusTimer = 800;
  Clear();
  DrawBattleIntroBanner();
  Save("banner_ready.png");
  EXPECT_GT(Count(112, 176, 528, 304, kReady), 20000);
  // Halfway through its closing the banner is 2.5 wide and half high around the same centre.
  g_VersusTimer = 1480;
  Clear();
  DrawBattleIntroBanner();
  Save("banner_ready_closing.png");
  EXPECT_EQ(Count(112, 176, 528, 200, kReady, 60), 0);
  EXPECT_GT(Count(0, 238, 640, 242, kGround, 80) + Count(0, 238, 640, 242, kReady, 120), 2000);
  EXPECT_FALSE(Near(At(20, 240), kGround, 8)) << "the banner reaches the screen's sides";
  // While the overlay fades: the black alone.
  g_VersusTimer = 800;
  g_VersusOverlayFade = 128;
  Clear();
  DrawBattleIntroBanner();
  EXPECT_EQ(Count(112, 176, 528, 304, kReady, 40), 0);
  EXPECT_TRUE(Near(At(320, 240), 0xFF404040, 6));
  // Go at 2040 ms: two copies.
  g_VersusOverlayFade = 0;
  g_VersusSubState = 5;
  g_VersusTimer = 2040;
  Clear();
  DrawBattleIntroBanner();
  Save("banner_go.png");
  EXPECT_GT(Count(176, 176, 464, 304, 0xFFE0A020, 40), 10000);
}

TEST_F(VersusDraw, ResultBannerCentredInTheLowerViewport) {
  CChara viewer;
  viewer.Team = 0;
  g_VersusState = kVersusResult;
  g_VersusWinner = 1;
  g_VersusTimer = 5000;
  const RECT lower{0, 240, 640, 480};
  Clear();
  Begin2D();
  DrawBattleResultBanner(&lower, &viewer);
  Save("banner_lose_lower.png");
  EXPECT_GT(Count(164, 304, 476, 416, kLose), 25000);
  EXPECT_EQ(Count(0, 0, 640, 240, kLose), 0);
  // The open menu hides it; before 4000 ms there is none.
  g_VersusMenuOpen = 1;
  Clear();
  DrawBattleResultBanner(&lower, &viewer);
  EXPECT_EQ(Count(164, 304, 476, 416, kLose), 0);
  g_VersusMenuOpen = 0;
  g_VersusTimer = 3999;
  Clear();
  DrawBattleResultBanner(&lower, &viewer);
  EXPECT_EQ(Count(164, 304, 476, 416, kLose), 0);
}

TEST_F(VersusDraw, MenuPanelPhasesConfirmationAndTheFadeAlone) {
  g_VersusState = kVersusBattle;
  g_VersusSubState = 0;
  g_VersusMenuOpen = 1;
  g_VersusCursor = 1;
  // Four items (variant 0): the frame top at y 240 - 8 - 46, 176 wide from x 232.
  g_VersusTimer = 200;
  Clear();
  DrawVersusMenu();
  Save("menu_open.png");
  EXPECT_GT(Count(234, 187, 406, 193, kPanelEdge), 800);
  EXPECT_EQ(Count(190, 187, 228, 193, kPanelEdge), 0);
  // Opening at 75 ms: 1.5 wide, half high, rows half as far apart.
  g_VersusTimer = 75;
  Clear();
  DrawVersusMenu();
  Save("menu_opening.png");
  EXPECT_GT(Count(190, 210, 228, 215, kPanelEdge), 40);
  EXPECT_EQ(Count(234, 187, 406, 193, kPanelEdge), 0);
  // Closing at 225 ms (item chosen): 1.5 wide again around the list's own place.
  g_VersusItemChosen = 1;
  g_VersusTimer = 225;
  Clear();
  DrawVersusMenu();
  EXPECT_GT(Count(190, 186, 228, 196, kPanelEdge), 40);
  // The confirmation (three rows) at 450 ms: its top at 240 - 8 - 34.5.
  g_VersusTimer = 450;
  Clear();
  DrawVersusMenu();
  Save("menu_confirm.png");
  EXPECT_GT(Count(234, 199, 406, 204, kPanelEdge), 800);
  EXPECT_EQ(Count(234, 187, 406, 193, kPanelEdge), 0);
  // Variant 1's computer level: seven rows, top at 240 - 8 - 80.5.
  g_VersusSetup.Variant = 1;
  g_VersusCursor = 2;
  g_VersusRow = 3;
  Clear();
  DrawVersusMenu();
  Save("menu_level.png");
  EXPECT_GT(Count(234, 153, 406, 157, kPanelEdge), 600);
  // The confirmation has folded away at 600 ms.
  g_VersusChoiceMade = 1;
  g_VersusTimer = 600;
  Clear();
  DrawVersusMenu();
  EXPECT_EQ(Count(0, 0, 640, 480, kPanelEdge, 10), 0);
  // An outcome fading in: the black fill alone, nothing of the panel.
  g_VersusSubState = 1;
  g_VersusOverlayFade = 128;
  g_VersusChoiceMade = 0;
  g_VersusTimer = 450;
  Clear();
  DrawVersusMenu();
  Save("menu_outcome_fade.png");
  EXPECT_EQ(Count(0, 0, 640, 480, 0xFF404040, 6), 640 * 480);
}

TEST_F(VersusDraw, SplitBattleViewEachHalfFromItsOwnRigWithItsOwnHud) {
  CStage stage;
  stage.HalfExtents = CVector3(1000, 300, 1000);
  CChara p1, p2;
  CChara* fighters[2] = {&p1, &p2};
  const float life[2] = {590, 250};
  for (int i = 0; i < 2; ++i) {
    CChara& c = *fighters[i];
    c.MaxLife = 600;
    c.Status.Life = life[i];
    c.Status.Opacity = 1;
    c.Height = 10;
    c.Team = uint8_t(i);
    c.Status.Position = CVector3(float(i) * 40 - 20, 0, 0);
    g_VersusCharas[i] = &c;
  }
  // Player 2 in slot 0 and player 1 in slot 1: player 1 still takes the upper half.
  Slot(0, kSlotPlayer2, 1, 1, 5);
  Slot(1, kSlotPlayer1, 0, 0, 5);
  p1.Team = 1;
  p2.Team = 0;
  g_VersusSetup.HumanCount = 2;
  g_VersusState = kVersusBattle;
  g_VersusSubState = 0;
  g_VersusStage = &stage;
  g_VersusTimeLeft = 60;
  GetSettings()->BoundaryDisplay = 0;
  // Rig 0 (player 1) stands inside the arena facing a wall; rig 1 far outside, facing away.
  g_VersusCameras[0] = CameraRig{};
  g_VersusCameras[0].Eye = CVector3(0, 100, 0);
  g_VersusCameras[0].LookAt = CVector3(0, 100, 10);
  g_VersusCameras[0].Direction = CVector3(0, 0, 1);
  g_VersusCameras[0].Up = CVector3(0, 1, 0);
  g_VersusCameras[1] = g_VersusCameras[0];
  g_VersusCameras[1].Eye = CVector3(0, 100, 8000);
  g_VersusCameras[1].LookAt = CVector3(0, 100, 8010);
  Clear(0xFF000000);
  DrawVersusScene(nullptr);
  Save("battle_split.png");
  auto lit = [](int l, int t, int r, int b) { return (r - l) * (b - t) - Count(l, t, r, b, 0xFF000000, 12); };
  EXPECT_GT(lit(150, 20, 370, 90), 10000) << "the wall seen from rig 0";
  EXPECT_LT(lit(150, 260, 370, 330), 100) << "nothing in front of rig 1";
  // Each half has its viewer's HUD: player 1 (slot 1, life 250) above, player 2 (590) below.
  EXPECT_GT(Count(128, 240 - 34, 320, 240 - 33, 0xFFFFE020), 50);
  EXPECT_EQ(Count(128, 240 - 34, 320, 240 - 33, 0xFF20C0FF), 0);
  EXPECT_GT(Count(128, 480 - 34, 320, 480 - 33, 0xFF20C0FF), 100);
  // The viewport and perspective are the whole window again afterwards.
  EXPECT_EQ(GetViewInfo()->height, 480u);
  EXPECT_NEAR(GetViewInfo()->aspect, 640.0f / 480, 1e-4);
  for (CChara*& c : g_VersusCharas) c = nullptr;
  g_VersusStage = nullptr;
}

}  // namespace
