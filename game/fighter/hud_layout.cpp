#include "game/fighter/hud_layout.h"

#include <algorithm>
#include <cmath>

namespace hud {

LifeLayout LayoutLife(float life, float redLife, int16_t maxLife) {
  LifeLayout l{};
  l.segment = std::max<int32_t>(1, maxLife / 6);
  const float seg = float(l.segment);
  const int32_t whole = life > 0.0f ? int32_t(std::floor(life)) : 0;
  l.full = whole / l.segment;
  l.pips = uint8_t(std::min<int32_t>(l.full, kMaxPips));
  l.colour = uint8_t(std::min<int32_t>(l.full, 4));
  if (l.full >= 5)
    l.fill = std::min((life - 5.0f * seg) / seg, 1.0f);
  else
    l.fill = float(whole % l.segment) / seg;
  const int32_t redWhole = redLife > 0.0f ? int32_t(std::floor(redLife)) : 0;
  l.redSegments = std::min<int32_t>(redWhole / l.segment, 5);
  const float redFill = std::min((redLife - float(l.redSegments) * seg) / seg, 1.0f);

  l.redUnderWidth = l.redOverWidth = l.lifeWidth = -1.0f;
  if (life < redLife) l.redUnderWidth = l.full >= l.redSegments ? redFill * kLifeBarWidth : kLifeBarWidth;
  if (life > 0.0f && l.full >= l.redSegments - 1) l.lifeWidth = l.fill * kLifeBarWidth;
  if (l.full < l.redSegments) l.redOverWidth = redFill * kLifeBarWidth;
  return l;
}

RingLayout LayoutRing(float gauge) {
  RingLayout r{};
  if (gauge <= 0.0f) return r;
  for (int k = 0; k < kRingSegments; ++k)
    if (1.8518518f * float(k) <= gauge) r.count = k + 1;
  r.lastAngle = kRingStart + gauge / 100.0f * float(kRingSegments) * kRingStep;
  r.drawn = r.count >= 2;
  return r;
}

float RingAngle(const RingLayout& ring, int k) {
  if (k >= ring.count - 1) return ring.lastAngle;
  return kRingStart + kRingStep * float(k);
}

uint8_t RingRed(int k) { return uint8_t(float(k) / 54.0f * 75.0f + 180.0f); }

float ComboPopScale(float t) {
  if (t >= 0.9f) return (1.2f - t) * 2.0f / 0.3f + 1.0f;
  if (t >= 0.6f) return (t - 0.6f) * 2.0f / 0.3f + 1.0f;
  return 1.0f;
}

uint8_t ComboShown(uint8_t count) { return count > kMaxComboShown ? kMaxComboShown : count; }

RadarWalls LayoutRadarWalls(float hx, float hz, float x, float z, float s) {
  const float k = s * 0.0625f;
  RadarWalls w{};
  if (x - 800.0f < -hx) w.a = k * (hx + x - 800.0f);
  if (x + 800.0f > hx) w.b = -k * (hx - x - 800.0f);
  if (z - 800.0f < -hz) w.c = -k * (hz + z - 800.0f);
  if (z + 800.0f > hz) w.e = k * (hz - z - 800.0f);
  return w;
}

float PanelScale(int32_t height) { return height < 300 ? 0.7f : 1.0f; }

float IconRowStart(int32_t left, int32_t right, uint8_t count) {
  float x0 = right == 640 ? 320.0f : (right == 800 ? 400.0f : 512.0f);
  float back = count == 3 ? 144.0f : (count == 4 ? 202.0f : 96.0f);
  return float(left) + x0 - back;
}

void StockPipOffset(uint8_t j, float* dx, float* dy) {
  // Five pips of 14 fill the 76 pixels between a plate's first pip and the next plate: more
  // go on in rows below, so that none hides under the next team's plate.
  *dx = 14.0f * float(j % 5);
  *dy = 10.0f * float(j / 5);
}

uint8_t StatusPanelCount(uint8_t others) { return others < kMaxStatusPanels ? others : kMaxStatusPanels; }

uint8_t PulseAlpha(uint16_t clock, uint16_t period) {
  float half = float(period) / 2.0f;
  float k = float(clock % period) / half;
  return uint8_t(k < 1.0f ? 255.0f * k : 255.0f * (2.0f - k));
}

}  // namespace hud
