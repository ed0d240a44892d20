// The HUD drawn with the labelled console sheet in slot 19, read back from the back buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/camera.h"
#include "engine/graphics.h"
#include "engine/renderstate.h"
#include "engine/texture_slots.h"
#include "game/battle/stage.h"
#include "game/fighter/chara.h"
#include "platform/gfx/gfx.h"
#include "platform/os/window.h"
#include "support/core_scratch.h"
#include "tools/sampledata/console_sheet.h"
#include "tools/sampledata/dataset_canvas.h"

// The chat balloon's drawer belongs to the network scene; here it records its calls.
static int g_bubbles = 0;
void DrawChatBubble(float, float, float, float, uint8_t, const char*, const char*, uint8_t) { ++g_bubbles; }

namespace {

struct Rgb {
  int r, g, b;
};

bool Near(Rgb p, uint32_t argb, int tolerance = 24) {
  int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  return std::abs(p.r - r) < tolerance && std::abs(p.g - g) < tolerance && std::abs(p.b - b) < tolerance;
}

class HudDraw : public ::testing::Test {
 protected:
  static constexpr int kW = 640, kH = 480;
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_TRUE(app_.CreateMainWindow(nullptr, "hud test", kW, kH, 101, plat::DefaultWindowProc));
    ASSERT_TRUE(InitGraphics(&app_, 32, 0, 0));
    vorn_test::ScratchFolder scratch;
    ASSERT_TRUE(vorn_test::ScratchFolder::Write("Console.dds", Sheet()));
    ASSERT_TRUE(LoadTextureFromFile("Console.dds", 19));
    c_.MaxLife = 600;
    c_.Status.Life = 600;
    c_.Status.Opacity = 1;
    c_.Height = 10;
    g_bubbles = 0;
  }
  // The sheet is drawn once; its label fonts are let go at once.
  static const std::string& Sheet() {
    static const std::string dds = [] {
      std::string d = sampledata::ConsoleSheetDds();
      sampledata::ReleaseLabelFonts();
      return d;
    }();
    return dds;
  }
  void TearDown() override {
    ReleaseTexture(19);
    ShutdownGraphics();
    plat::DestroyMainWindow();
  }
  static void Clear() {
    plat::gfx::ClearTarget(0, nullptr, plat::gfx::kClearTarget | plat::gfx::kClearZBuffer | plat::gfx::kClearStencil,
                           0xFF000000, 1.0f, 0);
  }
  static std::vector<Rgb> Read(int x, int y, int w, int h) {
    std::vector<uint8_t> p(size_t(w) * h * 4);
    EXPECT_TRUE(plat::gfx::ReadPixels(x, y, w, h, p.data()));
    std::vector<Rgb> out;
    for (size_t i = 0; i < p.size(); i += 4) out.push_back({p[i], p[i + 1], p[i + 2]});
    return out;
  }
  static Rgb At(int x, int y) { return Read(x, y, 1, 1)[0]; }
  // Pixels of a row in [x0, x1) near the colour.
  static int CountRow(int y, int x0, int x1, uint32_t argb) {
    int n = 0;
    for (const Rgb& p : Read(x0, y, x1 - x0, 1)) n += Near(p, argb);
    return n;
  }
  void Hud(const plat::gfx::Rect& vp, CStage* stage = nullptr) {
    Begin2D();
    CameraRig rig{};
    c_.DrawHud(stage, &rig, &vp, nullptr, 0, 60, 0);
  }

  CApplication app_;
  CChara c_;
};

TEST_F(HudDraw, LifeBarWidthFollowsTheLife) {
  const plat::gfx::Rect vp{0, 0, kW, kH};
  struct Row {
    float life;
    uint32_t colour;  // the bar's colour row on the sheet
    int width;        // fill x 182
  } rows[] = {{250, 0xFFFFE020, 91}, {450, 0xFF20C0FF, 91}, {590, 0xFF20C0FF, 164}, {300, 0xFF80FF20, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.life);
    Clear();
    c_.Status.Life = r.life;
    Hud(vp);
    // The bar starts at 115.5; the portrait frame, drawn after it, covers it up to x 128.
    int n = CountRow(kH - 34, 128, 320, r.colour);
    EXPECT_NEAR(n, r.width ? r.width + 115.5f - 128 : 0, 2.5f);

  }
}

TEST_F(HudDraw, SplitViewportShrinksTheRadarNotThePanel) {
  const plat::gfx::Rect vp{0, 240, 640, 480};
  Clear();
  Hud(vp);
  const uint32_t radar = 0xFF103020, panel = 0xFF304050;
  // The radar at 0.7: it starts at R - 96.6 and is 82.6 wide.
  EXPECT_TRUE(Near(At(640 - 96 + 4, 240 + 8 + 3), radar));
  EXPECT_FALSE(Near(At(640 - 138 + 4, 240 + 8 + 3), radar)) << "a full-size radar would reach here";
  // The panel keeps its 296 pixels.
  EXPECT_TRUE(Near(At(8 + 290, 480 - 128 + 3), panel));
  // A full-height viewport draws the radar at full size.
  Clear();
  Hud({0, 0, 640, 480});
  EXPECT_TRUE(Near(At(640 - 138 + 4, 8 + 3), radar));
}

TEST_F(HudDraw, RadarWallLineStaysInsideItsCircle) {
  CStage stage;
  stage.HalfExtents = CVector3(1000, 100, 5000);
  c_.Status.Position = CVector3(-900, 0, 0);  // near the left wall only
  for (const plat::gfx::Rect& vp : {plat::gfx::Rect{0, 0, 320, 240}, plat::gfx::Rect{320, 0, 640, 240},
                                    plat::gfx::Rect{0, 240, 320, 480}, plat::gfx::Rect{320, 240, 640, 480}}) {
    SCOPED_TRACE(vp.left + vp.top);
    Clear();
    // Four radars in one frame: the stencil is cleared once, each line stays in its own circle.
    for (const plat::gfx::Rect& other : {plat::gfx::Rect{0, 0, 320, 240}, plat::gfx::Rect{320, 0, 640, 240},
                                         plat::gfx::Rect{0, 240, 320, 480}, plat::gfx::Rect{320, 240, 640, 480}})
      Hud(other, &stage);
    const float s = 0.7f;
    const float cx = vp.right - 79 * s, cy = vp.top + 8 + 60 * s;
    int inside = 0, outside = 0;
    std::vector<Rgb> px = Read(vp.left, vp.top, vp.right - vp.left, vp.bottom - vp.top);
    for (int y = 0; y < vp.bottom - vp.top; ++y)
      for (int x = 0; x < vp.right - vp.left; ++x) {
        if (!Near(px[size_t(y) * (vp.right - vp.left) + x], 0xFF00FFFF, 40)) continue;
        float d = std::hypot(vp.left + x + 0.5f - cx, vp.top + y + 0.5f - cy);
        (d <= 55 * s + 1.5f ? inside : outside)++;
      }
    EXPECT_GT(inside, 10);
    EXPECT_EQ(outside, 0);
  }
}

TEST_F(HudDraw, NoFloatingBarBehindTheCameraButTheBalloonStillDraws) {
  SetPerspective(60, float(kW) / kH, 1.0f, 1000.0f, 0);
  CVector3 eye(0, 0, 50), target(0, 0, 0), up(0, 1, 0);
  SetCameraLookAt(0, 1, &eye, &target, &up, 0);
  std::snprintf(c_.Status.ChatText, sizeof(c_.Status.ChatText), "hello");
  c_.Status.ChatTime = 2;
  const uint32_t floatingLife = 0xFF40FF40;
  auto greens = [&] {
    int n = 0;
    for (const Rgb& p : Read(0, 0, kW, kH)) n += Near(p, floatingLife, 30);
    return n;
  };
  struct Row {
    const char* name;
    float z;
    bool bar;
  } rows[] = {{"in front", 0, true}, {"behind", 100, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Clear();
    g_bubbles = 0;
    c_.Status.Position = CVector3(0, 0, r.z);
    Begin2D();
    CChara* list[] = {&c_};
    DrawAllFloatingInfo(list, 1);
    EXPECT_EQ(g_bubbles, 2) << "the balloon, then again into the depth buffer";
    EXPECT_EQ(greens() > 20, r.bar);
  }
}

}  // namespace

namespace {

// Pixels of a rectangle near the colour.
int CountNear(const std::vector<Rgb>& pixels, uint32_t argb, int tolerance = 24) {
  int n = 0;
  for (const Rgb& p : pixels) n += Near(p, argb, tolerance);
  return n;
}

}  // namespace

// The your-target frame goes round the other fighter's status panel and stops 4 pixels short of
// the screen's right edge; the panel shows inside it.
TEST_F(HudDraw, YourTargetFrameStopsShortOfTheRightEdge) {
  const plat::gfx::Rect vp{0, 0, kW, kH};
  const uint32_t ink = 0xFFFF8040, panel = 0xFF304050;
  CChara viewer;
  viewer.Target = &c_;
  Clear();
  Begin2D();
  c_.DrawStatusPanel(&vp, 2, &viewer);
  const int y = kH - 96;  // the panel's top in row 2; the frame's cell starts 8 above it
  EXPECT_GT(CountNear(Read(kW - 160, y - 8, 160, 64), ink), 600) << "the frame is drawn";
  EXPECT_EQ(CountNear(Read(kW - 4, y - 8, 4, 64), ink), 0) << "nothing of it at the right edge";
  EXPECT_GT(CountNear(Read(kW - 7, y, 3, 40), ink), 60) << "its right side";
  EXPECT_TRUE(Near(At(kW - 60, y + 37), panel)) << "the panel shows inside the frame";
  // Without the lock-on there is no frame.
  viewer.Target = nullptr;
  Clear();
  c_.DrawStatusPanel(&vp, 2, &viewer);
  EXPECT_EQ(CountNear(Read(kW - 160, y - 8, 160, 64), ink), 0);
}

// The bar over a fighter's head reads on a light ground as on a dark one: a light rim round
// a dark bar, the life in bright green edged in black, the pips as separate ticks. The display
// lands between pixel rows, as it does over a moving fighter, so thin lines blur by a pixel.
TEST_F(HudDraw, FloatingBarReadsOnAnyGround) {
  SetPerspective(60, float(kW) / kH, 1.0f, 1000.0f, 0);
  CVector3 eye(0, 0, 50), target(0, 0, 0), up(0, 1, 0);
  SetCameraLookAt(0, 1, &eye, &target, &up, 0);
  c_.Status.Position = CVector3(0, 0, 0);
  c_.Status.Life = 350;  // three full segments of 100: three pips, the bar half filled
  auto bright = [](const std::vector<Rgb>& px, int above) {
    int n = 0;
    for (const Rgb& p : px) n += p.r > above && p.g > above && p.b > above;
    return n;
  };
  for (uint32_t ground : {0xFF000000u, 0xFFC0C0C0u}) {
    SCOPED_TRACE(ground);
    plat::gfx::ClearTarget(0, nullptr, plat::gfx::kClearTarget | plat::gfx::kClearZBuffer, ground, 1.0f, 0);
    Begin2D();
    CChara* list[] = {&c_};
    DrawAllFloatingInfo(list, 1);
    float x = 0, yy = 0;
    CVector3 head(0, c_.Height, 0);
    GetCurrentCamera()->WorldToScreen(&head, &x, &yy);
    const int bx = int(std::lround(x)), by = int(std::floor(yy));
    // The green fills the middle rows of the bar's 20 pixels, not its edges.
    int greenRows = 0;
    for (int r = -1; r < 8; ++r) greenRows += CountNear(Read(bx + 16, by + r, 40, 1), 0xFF40FF40, 40) >= 16;
    EXPECT_GE(greenRows, 3);
    EXPECT_LE(greenRows, 4);
    // Beyond the bar the frame is dark inside (against the light ground too)...
    EXPECT_GE(CountNear(Read(bx + 40, by + 2, 14, 3), 0xFF101010, 16), 28) << "the frame's dark inside";
    // ... with a light rim along its top and bottom (seen on the dark ground).
    if (ground == 0xFF000000u) {
      EXPECT_GE(bright(Read(bx + 40, by - 1, 14, 9), 140), 20) << "the frame's rim";
    }
    // The name plate over the bar carries the name in light letters.
    if (ground == 0xFF000000u) {
      EXPECT_GE(bright(Read(bx + 16, by - 16, 40, 16), 180), 10) << "the name";
    }
    // The three pips, 3 pixels apart, are thin ticks with dark between them.
    const int ticks = bright(Read(bx, by + 3, 9, 1), 200);
    EXPECT_GE(ticks, 2);
    EXPECT_LE(ticks, 6);
  }
}
