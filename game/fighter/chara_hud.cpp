// The battle HUD of one viewport and the floating displays above the fighters. All sprites
// come from the console sheet in texture slot 19; the arithmetic lives in hud_layout so that
// it can be checked apart from the drawing. Callers set up 2D drawing before DrawHud,
// DrawStatusPanel and DrawIconRow; the floating displays project through the current camera.
#include <cmath>
#include <cstring>

#include "engine/camera.h"
#include "engine/math.h"
#include "engine/renderstate.h"
#include "engine/sprite.h"
#include "engine/textcache.h"
#include "engine/texture_slots.h"
#include "game/battle/shot.h"
#include "game/battle/stage.h"
#include "game/fighter/chara.h"
#include "game/fighter/chara_util.h"
#include "game/fighter/hud_layout.h"
#include "platform/gfx/gfx.h"

// The speech balloon of the network scene.
void DrawChatBubble(float x, float y, float z, float scale, uint8_t alpha, const char* name,
                    const char* text, uint8_t charaIndex);

using plat::gfx::Rect;

namespace {

constexpr uint16_t kAtlas = 19;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kGrey = 0xFF808080;
constexpr uint32_t kOutline = 0xFF282828;
constexpr uint32_t kBlack = 0xFF000000;

constexpr Rect kPanel = {0, 0, 296, 121};
constexpr Rect kRadar = {313, 0, 431, 121};
constexpr Rect kAwakeGlow = {0, 240, 120, 360};
constexpr Rect kPortraitFrame = {0, 121, 120, 240};
constexpr Rect kAwakeFullGlow = {0, 360, 117, 477};
constexpr Rect kLifeBars[5] = {{120, 304, 302, 316}, {120, 288, 302, 300}, {120, 272, 302, 284},
                               {120, 256, 302, 268}, {120, 240, 302, 252}};
constexpr Rect kRedLife = {120, 320, 302, 332};
constexpr Rect kLifePip = {128, 352, 140, 360};
constexpr Rect kMpGauge = {120, 336, 296, 344};
constexpr Rect kSlotGauge = {144, 346, 175, 350};
constexpr Rect kSlotReady[3] = {{216, 353, 223, 359}, {226, 353, 235, 359}, {246, 353, 255, 359}};
constexpr Rect kChargeGauge = {176, 346, 207, 350};
constexpr Rect kChargeFull[3] = {{256, 353, 263, 359}, {266, 353, 275, 359}, {286, 353, 295, 359}};
constexpr Rect kChargeGlow = {176, 354, 207, 358};
constexpr Rect kPowerUp = {96, 976, 128, 1008};
constexpr Rect kRadarArrow = {298, 72, 310, 86};
constexpr Rect kWallLine = {880, 904, 1000, 908};
constexpr Rect kSecondsBack = {120, 361, 200, 400};
constexpr Rect kClockBack = {136, 976, 304, 1016};
constexpr Rect kColon = {488, 480, 504, 512};
constexpr Rect kNoLimit = {456, 400, 504, 432};
constexpr Rect kOneHit = {464, 168, 512, 192};
constexpr Rect kHits = {360, 208, 432, 240};
constexpr Rect kReticle[3] = {{248, 432, 328, 512}, {328, 432, 408, 512}, {408, 432, 488, 512}};
constexpr Rect kStatusBack = {360, 120, 504, 160};
constexpr Rect kStatusLife[5] = {{360, 200, 460, 204}, {360, 192, 460, 196}, {360, 184, 460, 188},
                                 {360, 176, 460, 180}, {360, 168, 460, 172}};
constexpr Rect kStatusPip = {432, 208, 435, 212};
constexpr Rect kStatusAwake = {440, 208, 512, 212};
constexpr Rect kStatusAwakeGlow = {440, 216, 512, 220};
constexpr Rect kTargetsYou = {464, 344, 496, 384};
constexpr Rect kYourTarget = {384, 816, 544, 880};
constexpr Rect kFloatFrame = {120, 424, 176, 430};
constexpr Rect kFloatLife = {136, 416, 176, 422};
constexpr Rect kFloatPip = {120, 416, 128, 422};
constexpr int kFloatPlateLeft[10] = {488, 536, 568, 608, 664, 696, 736, 776, 832, 872};
constexpr int kFloatPlateRight[10] = {528, 568, 608, 664, 696, 736, 776, 832, 872, 916};
constexpr uint32_t kTeamColours[5] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFFFFFFFF};

Rect Portrait(uint8_t index) {
  int c = index % 4, r = index / 4;
  return {520 + 120 * c, 8 + 120 * r, 640 + 120 * c, 128 + 120 * r};
}
Rect NamePlate(uint8_t i) { return {0, 554 + 24 * i, 100, 578 + 24 * i}; }
Rect TeamMarker(uint8_t team) {
  int t = hud::TeamRow(team);
  return {296, 16 * t, 312, 16 * t + 16};
}
Rect SmallDigit(int d) { return {24 * d, 482, 24 * d + 24, 510}; }
Rect LargeDigit(int d) {
  return d < 5 ? Rect{304 + 40 * d, 240, 344 + 40 * d, 287} : Rect{304 + 40 * (d - 5), 288, 344 + 40 * (d - 5), 336};
}
Rect StatusPortrait(uint8_t i) { return {40 * i, 512, 40 * i + 40, 552}; }
Rect FloatPlate(uint8_t i) {
  i = uint8_t(i % 10);
  return {kFloatPlateLeft[i], 936, kFloatPlateRight[i], 952};
}
Rect TeamPlate(uint8_t t) { return {96 + 96 * t, 936, 192 + 96 * t, 960}; }
Rect StockPip(uint8_t t) { return {96 + 16 * t, 960, 110 + 16 * t, 968}; }

void Sprite(float x, float y, const Rect& r, uint32_t colour = kWhite) { DrawSprite(x, y, &r, colour, 0, kAtlas); }

// The rectangle cut to `width` pixels from its left edge (a bar's fill).
void Bar(float x, float y, const Rect& r, float width, uint32_t colour = kWhite) {
  if (width <= 0.0f) return;
  Rect cut = r;
  int w = int(std::lround(width));
  if (w < 1) return;
  if (w < r.right - r.left) cut.right = r.left + w;
  DrawSprite(x, y, &cut, colour, 0, kAtlas);
}

uint32_t WithAlpha(uint32_t colour, uint8_t alpha) { return (colour & 0x00FFFFFF) | (uint32_t(alpha) << 24); }

bool IsOut(const CChara* c) { return c->Status.Life <= 0.0f || c->Status.ActionState == 16; }

void OutlinedName(const char* name, float x, float y, float scale, bool out) {
  if (CTextCache* cache = GetTextCache())
    cache->DrawTextOutlined(x, y, out ? kGrey : kWhite, out ? kBlack : kOutline, scale, 1.0f, 0, "%s", name);
}

float TextWidth(const char* text, float scale) {
  CTextCache* cache = GetTextCache();
  if (!cache || !*text) return 0;
  const TextCacheEntry* e = cache->Find(text);
  if (!e) {
    cache->CacheText("%s", text);
    e = cache->Find(text);
  }
  return e ? float(e->width) * scale : 0.0f;
}

// The radar's wall lines, kept inside the radar circle with the stencil buffer. The circle
// is cleared out of the stencil again afterwards, so another viewport's radar drawn in the
// same frame is clipped to its own circle only.
void DrawRadarWalls(float cx, float cy, float s, const hud::RadarWalls& w) {
  using namespace plat::gfx;
  ::SetRenderState(kRsStencilEnable, 1);
  ::SetRenderState(kRsStencilFunc, kCmpAlways);
  ::SetRenderState(kRsStencilRef, 1);
  ::SetRenderState(kRsStencilMask, 0xFFFFFFFF);
  ::SetRenderState(kRsStencilWriteMask, 0xFFFFFFFF);
  ::SetRenderState(kRsStencilPass, kStReplace);
  ::SetRenderState(kRsStencilFail, kStKeep);
  ::SetRenderState(kRsStencilZFail, kStKeep);
  ::SetRenderState(kRsColorWriteEnable, 0);
  DrawCircle(cx, cy, 55.0f * s, 0xFFFFFFFF);
  ::SetRenderState(kRsColorWriteEnable, kWriteRed | kWriteGreen | kWriteBlue | kWriteAlpha);
  ::SetRenderState(kRsStencilFunc, kCmpEqual);
  ::SetRenderState(kRsStencilPass, kStKeep);
  if (w.a != 0.0f) DrawSpriteRotated(cx + w.a - (60 - 60 * s), cy, &kWallLine, 90.0f, kWhite, 0, kAtlas);
  if (w.b != 0.0f) DrawSpriteRotated(cx + w.b - 120 * s - (60 - 60 * s), cy, &kWallLine, 90.0f, kWhite, 0, kAtlas);
  if (w.e != 0.0f) DrawSpriteRotated(cx - 60 * s, cy + w.e + 60 * s, &kWallLine, 180.0f, kWhite, 0, kAtlas);
  if (w.c != 0.0f) DrawSpriteRotated(cx - 60 * s, cy + w.c - 60 * s, &kWallLine, 180.0f, kWhite, 0, kAtlas);
  ::SetRenderState(kRsStencilFunc, kCmpAlways);
  ::SetRenderState(kRsStencilPass, kStZero);
  ::SetRenderState(kRsColorWriteEnable, 0);
  DrawCircle(cx, cy, 55.0f * s, 0xFFFFFFFF);
  ::SetRenderState(kRsColorWriteEnable, kWriteRed | kWriteGreen | kWriteBlue | kWriteAlpha);
  ::SetRenderState(kRsStencilPass, kStKeep);
  ::SetRenderState(kRsStencilEnable, 0);
}

void DrawRing(const CChara* c, float cx, float cy) {
  const CharaStatus& s = c->Status;
  hud::RingLayout ring = hud::LayoutRing(s.AwakeningGauge);
  if (!ring.drawn) return;
  ColorVertex v[2 * hud::kRingSegments];
  bool flash = s.Awakened && (s.HudClock % 200) > 100;
  for (int k = 0; k < ring.count; ++k) {
    float a = hud::RingAngle(ring, k) * 3.14159265f / 180.0f;
    uint32_t colour = 0xFF000000 | (uint32_t(hud::RingRed(k)) << 16) | (flash ? 0xB4B4 : 0);
    v[2 * k] = {cx + 47.0f * std::cos(a), cy + 47.0f * std::sin(a), 0.0f, 1.0f, colour};
    v[2 * k + 1] = {cx + 53.0f * std::cos(a), cy + 53.0f * std::sin(a), 0.0f, 1.0f, colour};
  }
  DrawUserPrimitives(kColorVertexFvf, plat::gfx::kPtTriangleStrip, uint32_t(2 * ring.count - 2), v,
                     sizeof(ColorVertex));
}

void DrawTime(float L, float T, float value, int clockMode) {
  if (clockMode) {
    Sprite(L + 8, T + 8, kClockBack);
    int total = value > 0 ? int(value * 100.0f) : 0;
    int minutes = (total / 6000) % 100, seconds = (total / 100) % 60, hundredths = total % 100;
    Sprite(L + 12, T + 16, SmallDigit(minutes / 10));
    Sprite(L + 36, T + 16, SmallDigit(minutes % 10));
    Sprite(L + 56, T + 16, kColon);
    Sprite(L + 66, T + 16, SmallDigit(seconds / 10));
    Sprite(L + 92, T + 16, SmallDigit(seconds % 10));
    Sprite(L + 112, T + 16, kColon);
    Sprite(L + 124, T + 16, SmallDigit(hundredths / 10));
    Sprite(L + 148, T + 16, SmallDigit(hundredths % 10));
    return;
  }
  Sprite(L + 8, T + 8, kSecondsBack);
  if (value >= 999.0f) {
    Sprite(L + 24, T + 16, kNoLimit);
    return;
  }
  int t = value > 0 ? int(value) : 0;
  Sprite(L + 12, T + 16, SmallDigit(t / 100));
  Sprite(L + 32, T + 16, SmallDigit((t / 10) % 10));
  Sprite(L + 52, T + 16, SmallDigit(t % 10));
}

}  // namespace

void CChara::DrawHud(CStage* stage, const CameraRig* rig, const Rect* viewport, CChara** others,
                     uint8_t otherCount, float timeValue, int clockMode) {
  if (!viewport) return;
  CharaStatus& st = Status;
  const float L = float(viewport->left), T = float(viewport->top);
  const float R = float(viewport->right), B = float(viewport->bottom);
  const float s = hud::PanelScale(viewport->bottom - viewport->top);
  const bool out = IsOut(this);
  const uint16_t clock = st.HudClock;

  if (st.HudFlashTime > 0.0f) {
    float a = st.HudFlashTime < 1.0f ? st.HudFlashTime : 1.0f;
    FillRect(viewport, WithAlpha(kWhite, uint8_t(a * 255.0f)));
  }
  Sprite(L + 8, B - 128, kPanel);
  DrawSpriteScaled(R - 138 * s, T + 8, &kRadar, s, kWhite, 0, 0, kAtlas);
  if (st.Awakened) Sprite(L + 8, B - 128, kAwakeGlow, WithAlpha(kWhite, hud::PulseAlpha(clock, 800)));
  Sprite(L + 8, B - 128, Portrait(PortraitIndex), out ? kGrey : kWhite);
  if (PlayerName[0]) OutlinedName(PlayerName, L + 152, B - 82, 1.0f, out);
  else Sprite(L + 152, B - 80, NamePlate(PortraitIndex), out ? kGrey : kWhite);
  Sprite(L + 132, B - 78, TeamMarker(Team));

  hud::LifeLayout life = hud::LayoutLife(st.Life, st.RedLife, MaxLife);
  if (life.redUnderWidth >= 0.0f) Bar(L + 115.5f, B - 40, kRedLife, life.redUnderWidth);
  if (st.Life > 0.0f) {
    if (life.lifeWidth >= 0.0f) Bar(L + 115.5f, B - 40, kLifeBars[life.colour], life.lifeWidth);
    for (int i = 0; i < life.pips; ++i) Sprite(L + 120 + 8 * i, B - 52, kLifePip);
  }
  if (life.redOverWidth >= 0.0f) Bar(L + 115.5f, B - 40, kRedLife, life.redOverWidth);

  if (st.Magic > 0.0f) Bar(L + 103.5f, B - 24, kMpGauge, st.Magic / 100.0f * 176.0f);
  for (int i = 0; i < 3; ++i) {
    if (st.SlotGauge[i] > 0.0f) Bar(L + 177 + 44 * i, B - 50, kSlotGauge, st.SlotGauge[i] * 31.0f);
    if (st.SlotGauge[i] >= 1.0f) Sprite(L + 168 + 43 * i, B - 51, kSlotReady[i]);
  }
  if (st.MoveHeld && st.MoveCharged) {
    // Slot indices arrive from the network: bounded before they pick a rectangle.
    int slot = st.MoveSlotIndex > 2 ? 2 : st.MoveSlotIndex;
    float charge = st.MoveChargeTime > 1.0f ? 1.0f : st.MoveChargeTime;
    Bar(L + 177 + 44 * slot, B - 50, kChargeGauge, charge * 31.0f);
    if (st.MoveChargeTime >= 1.0f && clock % 200 > 100) {
      Sprite(L + 168 + 43 * slot, B - 51, kChargeFull[slot]);
      Sprite(L + 177 + 44 * slot, B - 50, kChargeGlow);
    }
  }
  Sprite(L + 8, B - 127, kPortraitFrame);
  if (st.AwakeningGauge > 0.0f) {
    DrawRing(this, L + 67.5f, B - 68.5f);
    if (st.AwakeningGauge >= 100.0f)
      Sprite(L + 7, B - 129, kAwakeFullGlow, WithAlpha(kWhite, hud::PulseAlpha(clock, 1500)));
  }
  for (int i = 0; i < st.PowerUpLevel && i < 8; ++i) Sprite(L + 128 + 32 * i, B - 112, kPowerUp);

  // Radar.
  const float cx = R - 79 * s, cy = T + 8 + 60 * s;
  DrawSpriteRotated(cx - 7, cy - 7, &kRadarArrow, st.Rotation.y, kTeamColours[hud::RadarColourRow(Team)], 0,
                    kAtlas);
  if (st.HudFlashTime <= 0.0f) {
    for (uint8_t i = 0; i < otherCount && others; ++i) {
      CChara* o = others[i];
      if (!o || o == this || IsOut(o)) continue;
      float dx = -(o->Status.Position.x - st.Position.x), dz = o->Status.Position.z - st.Position.z;
      if (dx * dx + dz * dz > 800.0f * 800.0f) continue;
      DrawSpriteRotated(cx + dx * s * 0.0625f - 7, cy + dz * s * 0.0625f - 7, &kRadarArrow, o->Status.Rotation.y,
                        kTeamColours[hud::TeamRow(o->Team)], 0, kAtlas);
    }
    DrawShotRadarMarks(this, cx, cy, s);
  }
  if (stage) {
    const float* h = stage->GetHalfExtents();
    hud::RadarWalls walls = hud::LayoutRadarWalls(h[0], h[2], st.Position.x, st.Position.z, s);
    if (walls.any()) DrawRadarWalls(cx, cy, s, walls);
  }

  DrawTime(L, T, timeValue, clockMode);

  if (st.ComboCount > 0) {
    uint8_t n = hud::ComboShown(st.ComboCount);
    if (n == 1) Sprite(L + 84, T + 84, kOneHit);
    else Sprite(L + 84, T + 76, kHits);
    float pop = hud::ComboPopScale(st.ComboTimer);
    // Scaled about their centres: the digit cells are 40 x 47 or 48.
    if (n >= 10) {
      Rect tens = LargeDigit(n / 10);
      DrawSpriteScaled(L + 8 + 20, T + 60 + 24, &tens, pop, kWhite, 0, 1, kAtlas);
    }
    Rect units = LargeDigit(n % 10);
    DrawSpriteScaled(L + 44 + 20, T + 60 + 24, &units, pop, kWhite, 0, 1, kAtlas);
  }

  // Lock-on reticle, a billboard at the target's aim point (no farther than 200 from the eye).
  if (Target && Target != NearOpponent && !out && st.HudFlashTime <= 0.0f && st.ActionState != 15 &&
      Target->Status.ActionState != 15) {
    CChara* t = Target;
    const CVector3 eye = st.EventCamera.Active ? st.EventCamera.Eye : (rig ? rig->Eye : CVector3());
    CVector3 point = GetHitSpherePoint(t, 1);
    CVector3 d = point - eye;
    if (d.Length() > 200.0f) point = eye + d.Normalized() * 200.0f;
    uint8_t ts = t->Status.ActionState;
    bool untouchable = t->Status.InvincibleTime > 0.0f || t->Status.Opacity <= 0.1f || ts == 4 || ts == 5 ||
                       ts == 10 || ts == 14 || ts == 15 || ts == 17 || t->Animation == t->Motion[38] ||
                       t->Animation == t->Motion[39];
    int which = 2;
    if (!untouchable) {
      float range = GetShotRange(ShotTypeId);
      which = (st.Magic >= ShotCost && (point - st.Position).Length() <= range) ? 0 : 1;
    }
    if (CCamera* cam = GetCurrentCamera()) {
      CMatrix scale, place;
      scale.SetScalingUniform(4.0f);
      place.SetTranslation(&point);
      CMatrix world = scale * *cam->GetBillboardMatrix() * place;
      Begin3D();
      DrawBillboard(&world, &kReticle[which], kWhite, kAtlas);
      Begin2D();
    }
  }

  DrawThreatArrows(rig, viewport->left, viewport->top, viewport->right, viewport->bottom, this, others,
                   otherCount, clock);

  uint8_t panels = hud::StatusPanelCount(otherCount);
  for (uint8_t i = 0; i < panels && others; ++i)
    if (others[i]) others[i]->DrawStatusPanel(viewport, hud::StatusPanelRow(otherCount, i), this);
}

void CChara::DrawStatusPanel(const Rect* viewport, uint8_t row, CChara* viewer) {
  if (!viewport) return;
  const CharaStatus& st = Status;
  const float R = float(viewport->right);
  const float Y = float(viewport->bottom) - 48.0f * row;
  const bool out = IsOut(this);
  Sprite(R - 152, Y, kStatusBack);
  Sprite(R - 48, Y, StatusPortrait(PortraitIndex), out ? kGrey : kWhite);
  if (PlayerName[0]) OutlinedName(PlayerName, R - 68 - TextWidth(PlayerName, 0.8f), Y, 0.8f, out);
  else Sprite(R - 144, Y, NamePlate(PortraitIndex), out ? kGrey : kWhite);
  Sprite(R - 66, Y + 2, TeamMarker(Team));
  if (st.Life > 0.0f) {
    hud::LifeLayout life = hud::LayoutLife(st.Life, st.RedLife, MaxLife);
    Bar(R - 148, Y + 30, kStatusLife[life.colour], life.fill * hud::kStatusLifeBarWidth);
    for (int i = 0; i < life.pips; ++i) Sprite(R - 69 + 4 * i, Y + 25, kStatusPip);
    if (st.AwakeningGauge > 0.0f) {
      float w = st.AwakeningGauge / 100.0f * 72.0f;
      Bar(R - 144, Y + 26, kStatusAwake, w);
      if (!st.Awakened && st.AwakeningGauge >= 100.0f)
        Sprite(R - 144, Y + 26, kStatusAwakeGlow, WithAlpha(kWhite, hud::PulseAlpha(st.HudClock, 1500)));
      else if (st.Awakened && st.HudClock % 400 > 200)
        Bar(R - 144, Y + 26, kStatusAwakeGlow, w);
    }
  }
  if (!out && viewer) {
    if (Target == viewer) Sprite(R - 188, Y + 4, kTargetsYou);
    if (viewer->Target == this) Sprite(R - 160, Y - 8, kYourTarget);
  }
}

namespace {

bool Project(CChara* c, float* x, float* y, float* z) {
  CCamera* cam = GetCurrentCamera();
  if (!cam) return false;
  CVector3 p = c->Status.Position + CVector3(0, c->Height, 0);
  cam->WorldToScreen(&p, x, y, z);
  return true;
}

void Balloon(CChara* c, float x, float y, float z) {
  const CharaStatus& st = c->Status;
  if (st.ChatTime <= 0.0f || !st.ChatText[0]) return;
  float a = st.ChatTime < 0.3f ? st.ChatTime * 3.0f * 255.0f : 255.0f;
  DrawChatBubble(x, y, z, 0.6f, uint8_t(a), c->PlayerName[0] ? c->PlayerName : c->Name, st.ChatText,
                 c->GetCharaIndex());
}

}  // namespace

void CChara::DrawFloatingInfo() {
  float x, y, z;
  if (!Project(this, &x, &y, &z)) return;
  Balloon(this, x + 16, y - 32, z);
  if (IsOut(this) || z < 0.0f || z > 1.0f) return;
  DrawSpriteScaled(x, y, &kFloatFrame, 1.0f, kWhite, 0, 0, kAtlas);
  hud::LifeLayout life = hud::LayoutLife(Status.Life, Status.RedLife, MaxLife);
  Bar(x + 16, y, kFloatLife, life.fill * hud::kFloatingLifeBarWidth);
  for (int i = 0; i < life.pips; ++i) Sprite(x + 3 * i, y, kFloatPip);
  Sprite(x, y - 16, TeamMarker(Team));
  if (PlayerName[0]) {
    if (CTextCache* cache = GetTextCache())
      cache->DrawTextOutlined(x + 16, y - 16, kWhite, kOutline, 0.7f, 1.0f, 0, "%s", PlayerName);
  } else {
    Sprite(x + 16, y - 16, FloatPlate(PortraitIndex));
  }
}

void CChara::DrawChatBalloon() {
  if (Status.ChatTime <= 0.0f || !Status.ChatText[0]) return;
  float x, y, z;
  if (!Project(this, &x, &y, &z)) return;
  using namespace plat::gfx;
  ::SetRenderState(kRsFogEnable, 0);
  ::SetRenderState(kRsZEnable, 0);
  Balloon(this, x + 16, y, z);
  ::SetRenderState(kRsZEnable, 1);
  ::SetRenderState(kRsColorWriteEnable, 0);
  Balloon(this, x + 16, y, z);
  ::SetRenderState(kRsColorWriteEnable, kWriteRed | kWriteGreen | kWriteBlue | kWriteAlpha);
  ::SetRenderState(kRsFogEnable, 1);
}

void DrawAllFloatingInfo(CChara** charas, uint8_t count) {
  if (!charas) return;
  using namespace plat::gfx;
  ::SetRenderState(kRsFogEnable, 0);
  ::SetRenderState(kRsZEnable, 0);
  for (uint8_t i = 0; i < count; ++i)
    if (charas[i]) charas[i]->DrawFloatingInfo();
  // Again into the depth buffer only, so the displays hide what is drawn behind them later.
  ::SetRenderState(kRsZEnable, 1);
  ::SetRenderState(kRsColorWriteEnable, 0);
  for (uint8_t i = 0; i < count; ++i)
    if (charas[i]) charas[i]->DrawFloatingInfo();
  ::SetRenderState(kRsColorWriteEnable, kWriteRed | kWriteGreen | kWriteBlue | kWriteAlpha);
  ::SetRenderState(kRsFogEnable, 1);
}

void DrawIconRow(const Rect* viewport, uint8_t count, const uint8_t* teams, const uint8_t* stocks) {
  if (!viewport || !teams || !stocks) return;
  const float start = hud::IconRowStart(viewport->left, viewport->right, count);
  const float T = float(viewport->top);
  for (uint8_t i = 0; i < count; ++i) {
    uint8_t team = hud::TeamRow(teams[i]);
    Sprite(start + 96 * i, T + 4, TeamPlate(team));
    for (uint8_t j = 0; j < stocks[i] && j < 32; ++j) {
      float dx, dy;
      hud::StockPipOffset(j, &dx, &dy);
      Sprite(start + 20 + 96 * i + dx, T + 12 + dy, StockPip(team));
    }
  }
}
