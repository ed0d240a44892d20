// The arithmetic of the battle HUD, apart from any drawing so that it can be checked by
// itself: life segments and bars, the awakening ring, the combo pop, the radar's wall lines,
// the team-plate row and the panel scale. Everything here is pure.
#pragma once

#include <cstdint>

namespace hud {

// Bar widths of the sprites, in pixels.
constexpr float kLifeBarWidth = 182.0f;
constexpr float kStatusLifeBarWidth = 100.0f;
constexpr float kFloatingLifeBarWidth = 40.0f;
constexpr uint8_t kMaxPips = 5;
constexpr uint8_t kMaxStatusPanels = 6;
constexpr uint8_t kMaxComboShown = 99;

// The life display of one fighter. The display works in segments of a sixth of the maximum
// life (at least 1, so a tiny or broken maximum cannot divide by zero).
struct LifeLayout {
  int32_t segment;
  int32_t full;        // full segments (uncapped)
  uint8_t pips;        // pips shown: min(full, 5)
  uint8_t colour;      // the bar's colour row: min(full, 4)
  float fill;          // fill of the current segment, 0..1
  int32_t redSegments; // K: full segments of the red life, at most 5
  // What the main HUD draws, in order (a negative width means not drawn).
  float redUnderWidth;  // the red-life bar under the life bar (life < red life)
  float lifeWidth;      // the life bar
  float redOverWidth;   // the red-life bar drawn when the life has fallen below K segments
};
LifeLayout LayoutLife(float life, float redLife, int16_t maxLife);

// The awakening ring: segments shown and the angle (degrees) where the last one ends.
struct RingLayout {
  int count;        // segments k with k x 100/54 not above the gauge (0 for an empty gauge)
  float lastAngle;  // 2 + gauge / 100 x 54 x 5.0185184
  bool drawn;       // at least two segments
};
constexpr int kRingSegments = 54;
constexpr float kRingStep = 5.0185184f;  // degrees per segment
constexpr float kRingStart = 2.0f;
RingLayout LayoutRing(float gauge);
// Segment k's angle in degrees; the last shown segment ends at lastAngle instead.
float RingAngle(const RingLayout& ring, int k);
// The ring's red at segment k.
uint8_t RingRed(int k);

// The large combo digits' scale from the combo timer.
float ComboPopScale(float timer);
// The count the counter shows: at most 99 (two digits).
uint8_t ComboShown(uint8_t count);

// Radar wall offsets (pixels): a left, b right, c near (-z), e far (+z); 0 when the wall is
// farther than the radar reaches (800 units).
struct RadarWalls {
  float a, b, c, e;
  bool any() const { return a != 0.0f || b != 0.0f || c != 0.0f || e != 0.0f; }
};
RadarWalls LayoutRadarWalls(float halfX, float halfZ, float x, float z, float scale);

// Panel scale: 0.7 in a viewport under 300 pixels high, else 1.
float PanelScale(int32_t viewportHeight);
// The x of the first team plate of the stock row.
float IconRowStart(int32_t left, int32_t right, uint8_t count);
// Where stock pip j of a plate lies, from its first pip.
void StockPipOffset(uint8_t j, float* dx, float* dy);
// Status panels drawn for `others` other fighters, and the row of other i.
uint8_t StatusPanelCount(uint8_t others);
inline uint8_t StatusPanelRow(uint8_t others, uint8_t i) { return uint8_t(StatusPanelCount(others) - i); }
// Team index bounded for a table of four (the own radar arrow's table has five).
inline uint8_t TeamRow(uint8_t team) { return uint8_t(team % 4); }
inline uint8_t RadarColourRow(uint8_t team) { return team > 4 ? 4 : team; }
// Pulses of the blinking sprites: alpha 0..255 from a millisecond clock.
uint8_t PulseAlpha(uint16_t clock, uint16_t period);

}  // namespace hud
