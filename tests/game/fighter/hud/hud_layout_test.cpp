// The HUD's arithmetic: life segments, the awakening ring, the combo pop, the radar's walls,
// the panel scale, the status panel rows and the stock row.
#include <gtest/gtest.h>

#include "game/fighter/hud_layout.h"

namespace {

TEST(HudLayout, LifeSegments) {
  struct Row {
    const char* name;
    float life, red;
    int16_t max;
    int full;
    int pips, colour;
    float fill, lifeWidth, redUnder, redOver;
  } rows[] = {
      // max 600: segments of 100.
      {"exactly at a boundary: next colour, empty fill, one more pip", 300, 0, 600, 3, 3, 3, 0.0f, 0.0f, -1, -1},
      {"just below the boundary", 299.5f, 0, 600, 2, 2, 2, 0.99f, 0.99f * 182, -1, -1},
      {"five segments: the fill runs over the last", 550, 0, 600, 5, 5, 4, 0.5f, 91, -1, -1},
      {"full life: six segments, five pips, fill capped", 600, 0, 600, 6, 5, 4, 1.0f, 182, -1, -1},
      {"red life above, same segment", 250, 280, 600, 2, 2, 2, 0.5f, 91, 0.8f * 182, -1},
      {"red life two segments up", 150, 380, 600, 1, 1, 1, 0.5f, -1, 182, 0.8f * 182},
      {"red life one segment up", 150, 280, 600, 1, 1, 1, 0.5f, 91, 182, 0.8f * 182},
      {"red life below life is not drawn", 300, 120, 600, -1, 3, 3, 0.0f, 0.0f, -1, -1},
      {"no life", 0, 0, 600, 0, 0, 0, 0.0f, -1, -1, -1},
      {"maximum life under 6: a segment of 1", 3, 0, 4, 3, 3, 3, 0.0f, 0.0f, -1, -1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    hud::LifeLayout l = hud::LayoutLife(r.life, r.red, r.max);
    if (r.full >= 0) { EXPECT_EQ(l.full, r.full); }
    EXPECT_EQ(l.pips, r.pips);
    EXPECT_EQ(l.colour, r.colour);
    EXPECT_NEAR(l.fill, r.fill, 1e-3f);
    EXPECT_NEAR(l.lifeWidth, r.lifeWidth, 0.2f);
    EXPECT_NEAR(l.redUnderWidth, r.redUnder, 0.2f);
    EXPECT_NEAR(l.redOverWidth, r.redOver, 0.2f);
  }
}

TEST(HudLayout, AwakeningRing) {
  struct Row {
    float gauge;
    int count;
    bool drawn;
    float lastAngle;
  } rows[] = {
      {0, 0, false, 0},
      {1.85f, 1, false, 2 + 1.85f / 100 * 54 * 5.0185184f},
      {1.86f, 2, true, 2 + 1.86f / 100 * 54 * 5.0185184f},
      {50, 28, true, 2 + 0.5f * 54 * 5.0185184f},
      {100, 54, true, 2 + 54 * 5.0185184f},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.gauge);
    hud::RingLayout ring = hud::LayoutRing(r.gauge);
    EXPECT_EQ(ring.count, r.count);
    EXPECT_EQ(ring.drawn, r.drawn);
    if (r.count) {
      EXPECT_NEAR(ring.lastAngle, r.lastAngle, 1e-3f);
      EXPECT_NEAR(hud::RingAngle(ring, ring.count - 1), r.lastAngle, 1e-3f);
      EXPECT_NEAR(hud::RingAngle(ring, 0), r.count > 1 ? 2.0f : r.lastAngle, 1e-4f);
    }
  }
  EXPECT_EQ(hud::RingRed(0), 180);
  EXPECT_EQ(hud::RingRed(54), 255);
}

TEST(HudLayout, ComboPopAndCap) {
  struct Row {
    float t, scale;
  } rows[] = {{1.2f, 1}, {1.0f, 1 + 0.2f * 2 / 0.3f}, {0.9f, 3}, {0.75f, 2}, {0.6f, 1}, {0.3f, 1}};
  for (const auto& r : rows) EXPECT_NEAR(hud::ComboPopScale(r.t), r.scale, 1e-4f) << r.t;
  EXPECT_EQ(hud::ComboShown(7), 7);
  EXPECT_EQ(hud::ComboShown(99), 99);
  EXPECT_EQ(hud::ComboShown(150), 99);
}

TEST(HudLayout, RadarWalls) {
  // Arena half-extents 1000 x 600; k = s / 16.
  struct Row {
    const char* name;
    float x, z, s;
    float a, b, c, e;
  } rows[] = {
      {"centre of a wide arena: only the narrow walls", 0, 0, 1, 0, 0, -(600 - 800) / 16.0f, (600 - 800) / 16.0f},
      {"near the left wall", -900, 0, 1, (1000 - 900 - 800) / 16.0f, 0, -(600 - 800) / 16.0f, (600 - 800) / 16.0f},
      {"near the right wall", 900, 0, 1, 0, -(1000 - 900 - 800) / 16.0f, -(600 - 800) / 16.0f, (600 - 800) / 16.0f},
      {"near the far wall, split screen", 0, 500, 0.7f, 0, 0, 0, 0.7f * (600 - 500 - 800) / 16.0f},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    hud::RadarWalls w = hud::LayoutRadarWalls(1000, 600, r.x, r.z, r.s);
    EXPECT_NEAR(w.a, r.a, 1e-4f);
    EXPECT_NEAR(w.b, r.b, 1e-4f);
    EXPECT_NEAR(w.c, r.c, 1e-4f);
    EXPECT_NEAR(w.e, r.e, 1e-4f);
  }
  EXPECT_FALSE(hud::LayoutRadarWalls(5000, 5000, 0, 0, 1).any());
}

TEST(HudLayout, ScaleRowsAndStockRow) {
  EXPECT_EQ(hud::PanelScale(240), 0.7f);
  EXPECT_EQ(hud::PanelScale(299), 0.7f);
  EXPECT_EQ(hud::PanelScale(300), 1.0f);
  EXPECT_EQ(hud::PanelScale(480), 1.0f);
  // Six status panels at most, the first other fighter in the highest row.
  EXPECT_EQ(hud::StatusPanelCount(3), 3);
  EXPECT_EQ(hud::StatusPanelCount(6), 6);
  EXPECT_EQ(hud::StatusPanelCount(9), 6);
  EXPECT_EQ(hud::StatusPanelRow(9, 0), 6);
  EXPECT_EQ(hud::StatusPanelRow(9, 5), 1);
  EXPECT_EQ(hud::StatusPanelRow(2, 1), 1);
  struct Row {
    int32_t left, right;
    uint8_t n;
    float start;
  } rows[] = {{0, 640, 3, 176}, {0, 640, 4, 118}, {0, 800, 2, 304}, {320, 1024, 4, 630}, {0, 640, 1, 224}};
  for (const auto& r : rows) EXPECT_EQ(hud::IconRowStart(r.left, r.right, r.n), r.start) << r.right << " " << int(r.n);
  // Stock pips, 14 wide, five to a row: the fifth ends where the next team's plate begins,
  // 76 past the first; the sixth starts the row below.
  const struct {
    uint8_t j;
    float dx, dy;
  } pips[] = {{0, 0, 0}, {4, 56, 0}, {5, 0, 10}, {8, 42, 10}, {10, 0, 20}};
  for (const auto& p : pips) {
    float dx = -1, dy = -1;
    hud::StockPipOffset(p.j, &dx, &dy);
    EXPECT_EQ(dx, p.dx) << int(p.j);
    EXPECT_EQ(dy, p.dy) << int(p.j);
  }
  // Team values off the network are bounded before they index a table.
  EXPECT_EQ(hud::TeamRow(7), 3);
  EXPECT_EQ(hud::RadarColourRow(200), 4);
  EXPECT_EQ(hud::PulseAlpha(400, 800), 255);
  EXPECT_EQ(hud::PulseAlpha(0, 800), 0);
}

}  // namespace
