// The story scene's draw callback and its screens: the background and select screen (shared
// with the survival scene), the prologue, the intro card, the battle view, the banners and
// menus over it, and the ending.
#include "game/solo/story_draw.h"

#include <algorithm>

#include "engine/camera.h"
#include "engine/drawqueue.h"
#include "engine/effect.h"
#include "engine/renderstate.h"
#include "engine/shaders.h"
#include "engine/sprite.h"
#include "engine/textcache.h"
#include "engine/texture_slots.h"
#include "game/battle/shot.h"
#include "game/battle/stage.h"
#include "game/fighter/chara.h"
#include "game/fighter/chara_data.h"
#include "game/fighter/chara_util.h"
#include "game/settings/settings.h"
#include "game/shell/menu_draw.h"
#include "game/shell/options.h"
#include "game/shell/settings_apply.h"
#include "game/shell/startup.h"
#include "game/shell/unity.h"
#include "game/solo/story_scene.h"
#include "game/versus/text_panel.h"
#include "game/versus/versus_draw.h"
#include "game/versus/versus_layout.h"

namespace sl = story_layout;
namespace gfx = plat::gfx;

namespace {

uint32_t White(uint8_t alpha) { return uint32_t(alpha) << 24 | 0xFFFFFF; }

// The 640x480 rectangle is only the starting value handed to GetScreenRect, and the rectangle
// after that call is returned.
RECT Screen() {
  RECT r{0, 0, 640, 480};
  GetScreenRect(&r);
  return r;
}

// Every fixed coordinate in this file is multiplied by this factor, which ScreenScale derives from
// the screen's width.
float Scale() {
  const RECT r = Screen();
  return sl::ScreenScale(r.right - r.left);
}

// Draws one laid-out sprite at its own position, scale and source cell, tinted white so only its
// alpha changes.
void Put(const sl::Sprite& p) { DrawSpriteScaled(p.x, p.y, &p.src, p.scale, White(p.alpha), 0, 0, p.texture); }

// The portrait of a character id, or -1 without a definition.
int PortraitOf(uint8_t id) {
  // A missing definition gives -1, which LayoutSelect receives in that portrait slot.
  const CCharaData* def = GetCharaData(id);
  return def ? int(def->PortraitIndex) : -1;
}

}  // namespace

// ---- background and select -------------------------------------------------------------------

void DrawStoryBackground(uint8_t fadeAlpha) {
  // Draws the full-screen frame faded by fadeAlpha, then the two backdrop discs as 3D billboards,
  // and ends in 2D so callers can draw sprites over it.
  const RECT screen = Screen();
  Begin2D();
  DrawSpriteStretched(&screen, &sl::kFullScreen, White(fadeAlpha), 0, sl::kTexFrame);

  // The camera stands at height 1 and looks along +z, which is where the backdrop discs are
  // placed.
  CVector3 eye(0, 1, 0), look(0, 1, 1), up(0, 1, 0);
  SetCameraLookAt(0, 1, &eye, &look, &up, 0);
  GetCurrentCamera()->ApplyView();
  SetPerspective(60, -1.0f, 0.1f, 20000.0f, 0);
  Begin3D();
  ::SetRenderState(gfx::kRsZWriteEnable, 0);
  SetBlendMode(kBlendAlpha);
  static constexpr sl::Rect kRing{0, 0, 511, 511};
  const uint16_t textures[2] = {sl::kTexRing1, sl::kTexRing2};
  // The rings fade with the backdrop but never exceed 160: fadeAlpha 255 gives 160, and 128 gives
  // 128*160/255 = 80.
  const uint8_t ringAlpha = uint8_t(uint32_t(fadeAlpha) * 160 / 255);
  for (int i = 0; i < 2; ++i) {
    CMatrix scale, turn, at;
    scale.SetScalingUniform(14.0f);
    turn.SetRotationZXY(g_BackdropDiscs[i].angles);
    at.SetTranslation(&g_BackdropDiscs[i].position);
    // Each disc's world matrix combines the uniform scale of 14, the disc's angles and its
    // position, in that product order.
    const CMatrix world = scale * turn * at;
    DrawBillboard(&world, &kRing, White(ringAlpha), textures[i]);
  }
  ::SetRenderState(gfx::kRsZWriteEnable, 1);
  Begin2D();
}

void DrawStorySelect(const sl::SelectView& view, const uint8_t* ids, int count, int cursor) {
  // An empty or missing list draws nothing; this also keeps count above 0 for the modulo steps
  // below.
  if (!ids || count <= 0) return;
  // Wraps the cursor into 0..count-1 even when it is negative: cursor -1 with count 10 gives ((-1
  // % 10) + 10) % 10 = 9.
  cursor = ((cursor % count) + count) % count;
  // Nine portrait slots are centred on the cursor, which sits in slot 4, and wrap around the list:
  // with count 3 and cursor 0, slot 0 takes entry ((-4 % 3) + 3) % 3 = 2.
  int portraits[9];
  for (int i = 0; i < 9; ++i) {
    const int entry = (((cursor - 4 + i) % count) + count) % count;
    portraits[i] = PortraitOf(ids[entry]);
  }
  sl::SelectView v = view;
  // The view is copied so that narrowZoom can be set for this frame alone, when the selected id is
  // 7.
  v.narrowZoom = ids[cursor] == 7;
  sl::Sprite sprites[sl::kSelectSpriteMax];
  // LayoutSelect fills at most kSelectSpriteMax sprites and returns how many to draw.
  const int n = sl::LayoutSelect(v, portraits, Scale(), sprites);
  Begin2D();
  for (int i = 0; i < n; ++i) Put(sprites[i]);
}

// ---- prologue, intro card --------------------------------------------------------------------

namespace {

// With kCmpAlways, every drawn pixel replaces the stencil value with 1, so the buffer is written
// as a mask. With any other function the value is kept and only tested against 1. Turning the test
// off sets only the enable state.
void SetStencil(bool on, uint32_t func) {
  ::SetRenderState(gfx::kRsStencilEnable, on ? 1u : 0u);
  if (!on) return;
  ::SetRenderState(gfx::kRsStencilFunc, func);
  ::SetRenderState(gfx::kRsStencilRef, 1);
  ::SetRenderState(gfx::kRsStencilMask, 0xFFFFFFFF);
  ::SetRenderState(gfx::kRsStencilWriteMask, 0xFFFFFFFF);
  ::SetRenderState(gfx::kRsStencilFail, gfx::kStKeep);
  ::SetRenderState(gfx::kRsStencilZFail, gfx::kStKeep);
  ::SetRenderState(gfx::kRsStencilPass, func == gfx::kCmpAlways ? gfx::kStReplace : gfx::kStKeep);
}

// Sets sampler 0's magnification and minification filters both to point or both back to linear.
void PointSampling(bool on) {
  const uint32_t f = on ? gfx::kFilterPoint : gfx::kFilterLinear;
  gfx::SetSamplerState(0, gfx::kSampMagFilter, f);
  gfx::SetSamplerState(0, gfx::kSampMinFilter, f);
}

// A text from a file, taken literally. One not yet in the cache is cached now and drawn from
// the next frame; a full cache is emptied, and its texts come back as they are drawn again.
const TextCacheEntry* CachedLine(CTextCache* cache, const char* text) {
  // Null cache, null text and empty text give null. So does a miss: the text is cached now, or the
  // whole cache is cleared when caching fails. The caller skips the line for this frame either
  // way. "%s" makes the cache take any percent sign in the file text literally.
  if (!cache || !text || !*text) return nullptr;
  if (const TextCacheEntry* e = cache->Find(text)) return e;
  if (!cache->CacheText("%s", text)) cache->Clear();
  return nullptr;
}

void DrawEntry(CTextCache* cache, const TextCacheEntry* e, float x, float y, float scale, uint32_t colour) {
  // The cache entry gives an origin and a size, and the source rectangle's right and bottom are
  // origin plus size.
  const gfx::Rect src{int32_t(e->x), int32_t(e->y), int32_t(e->x + e->width), int32_t(e->y + e->height)};
  cache->DrawScaled(x, y, &src, scale, colour, 0, 0);
}

void DrawPrologueLines(const RECT& screen, float s, uint8_t panelAlpha) {
  CTextCache* cache = GetTextCache();
  if (!cache || !g_StoryData.Prologue) return;
  // The layout's prologue window, scaled by s and truncated to whole pixels.
  const sl::Rect window{int32_t(float(sl::kPrologueWindow.left) * s), int32_t(float(sl::kPrologueWindow.top) * s),
                        int32_t(float(sl::kPrologueWindow.right) * s), int32_t(float(sl::kPrologueWindow.bottom) * s)};
  // The window goes into the stencil only; the lines show inside it.
  ::SetRenderState(gfx::kRsColorWriteEnable, 0);
  // Colour writes are off during this fill, so it only sets the stencil to 1 inside the window.
  SetStencil(true, gfx::kCmpAlways);
  FillRect(&window, 0xFFFFFFFF);
  ::SetRenderState(gfx::kRsColorWriteEnable, gfx::kWriteRed | gfx::kWriteGreen | gfx::kWriteBlue | gfx::kWriteAlpha);
  // The test now passes only where the window set 1, so lines scrolling past the window's edges
  // are clipped.
  SetStencil(true, gfx::kCmpEqual);
  PointSampling(true);
  const int h = int(cache->GetLineHeight());
  const float centre = float(screen.right - screen.left) / 2.0f;
  for (int i = 0; i < g_StoryData.PrologueCount; ++i) {
    // Each line's y comes from its index and the phase time. Lines outside the drawn band are
    // skipped before CachedLine, so they never enter the cache.
    const float y = sl::PrologueLineY(i, g_StoryScene.PhaseMs, h, s);
    if (!sl::PrologueLineDrawn(y, h, s)) continue;
    const TextCacheEntry* e = CachedLine(cache, g_StoryData.Prologue[i]);
    if (!e) continue;
    // The line is drawn at scale s, so its drawn width is s*width, and subtracting half of that
    // centres it on the screen.
    DrawEntry(cache, e, centre - s * (float(e->width) / 2.0f), y, s, White(sl::PrologueLineAlpha(y, s, panelAlpha)));
  }
  // The filter and stencil are restored after the lines; a stencil test left on would clip every
  // later draw.
  PointSampling(false);
  SetStencil(false, 0);
}

}  // namespace

void DrawStoryPrologue() {
  const StoryScene& sc = g_StoryScene;
  const RECT screen = Screen();
  const float s = Scale();
  Begin2D();
  // The background picture follows three quarters of FadeAlpha: FadeAlpha 200 gives alpha 150.
  DrawSpriteScaled(-1000.0f * s, -192.0f * s, &sl::kSelectPicture, 3.0f * s, White(uint8_t(0.75f * sc.FadeAlpha)), 0,
                   0, sl::kTexSelect);
  // Sub-states 0 to 3 show the title plate, the frame box and the scrolling lines. The return
  // keeps the closing pictures out of those sub-states.
  if (sc.SubState <= 3) {
    DrawSpriteScaled(32.0f * s, 12.0f * s, &sl::kSelectTitlePlate, s, White(sc.PanelAlpha), 0, 0, sl::kTexFrame);
    DrawFrameBox(176.0f, 188.0f, 672.0f, 392.0f, s, sc.PanelAlpha);
    DrawPrologueLines(screen, s, sc.PanelAlpha);
    return;
  }
  // The closing picture is fully opaque in sub-state 5 and follows PanelAlpha in every other
  // sub-state from 4 up. The caption appears from sub-state 5 and follows PanelAlpha.
  DrawSpriteScaled(256.0f * s, 360.0f * s, &sl::kPrologueClosing, s, White(sc.SubState == 5 ? 255 : sc.PanelAlpha), 0,
                   0, sl::kTexTitle);
  if (sc.SubState >= 5)
    DrawSpriteScaled(376.0f * s, 664.0f * s, &sl::kPrologueCaption, s, White(sc.PanelAlpha), 0, 0, sl::kTexSelect);
}

void DrawStoryIntroCard() {
  const StoryScene& sc = g_StoryScene;
  const float s = Scale();
  const uint32_t white = White(sc.PanelAlpha);
  Begin2D();
  DrawSpriteScaled(0.0f, 0.0f, &sl::kFullScreen, s, white, 0, 0, sl::kTexCard);
  const int k = g_StoryData.CurrentStage;
  // Title cells exist for the first thirteen stages only.
  if (k >= 0 && k < sl::kStageTitleCells) {
    const sl::Rect title = sl::StageTitleCell(k);
    DrawSpriteScaled(392.0f * s, 256.0f * s, &title, s, white, 0, 0, sl::kTexCard);
  }
  // No current stage, or a card cell at or past kCardCells, leaves the second sheet undrawn.
  const StoryStage* st = CurrentStoryStage();
  if (st && st->cardCell < sl::kCardCells) {
    const sl::Rect cell = sl::CardCell(st->cardCell);
    DrawSpriteScaled(0.0f, 368.0f * s, &cell, s, white, 0, 0, sl::kTexCells);
  }
}

// ---- battle view -----------------------------------------------------------------------------

namespace {

// A range test, so it depends on the state numbering: every state numbered from kStoryBattleIntro
// through kStoryBattleEnd counts as battle.
bool BattleStates(uint8_t state) { return state >= kStoryBattleIntro && state <= kStoryBattleEnd; }

// The near test is skipped while the scripts hold the camera, and for chara 0 and whoever is
// linked to it by a grab while chara 0's event camera runs.
bool DrawnWhole(CChara* c, CChara* player, bool playerCamera) {
  // While the scripts hold the camera, every chara is drawn whole.
  if (g_StoryScene.EventCamera) return true;
  // Without the player's event camera, no chara is drawn whole here, and the caller applies the
  // near test.
  if (!playerCamera || !player) return false;
  // Under that camera, the player and its grab partner are drawn whole, and the link counts in
  // either direction.
  return c == player || c->GetStatus()->GrabPartner == player || player->GetStatus()->GrabPartner == c;
}

void DrawCast(CChara* player, const CVector3& eye, bool playerCamera, uint8_t shaderLevel, CStage* stage) {
  const bool battle = BattleStates(g_StoryScene.State);
  for (int i = 0; i < kMaxStoryCast; ++i) {
    CChara* c = g_StoryScene.Charas[i];
    if (!c) continue;
    // During battle states, an off-field chara is made invisible and skipped, shadow included.
    if (battle && !c->IsOnField()) {
      c->SetOpacity(0.0f);
      continue;
    }
    if (DrawnWhole(c, player, playerCamera)) {
      c->Draw(&eye, 0, shaderLevel);
      c->DrawWeaponTrail();
    } else if ((GetCharaCentre(c) - eye).Length() <= 6.0f) {
      c->DrawCulled(&eye, shaderLevel);
    } else {
      c->Draw(&eye, 1, shaderLevel);
      c->DrawWeaponTrail();
    }
    c->DrawShadow(stage);
  }
}

}  // namespace

void DrawStoryBattleView() {
  StoryScene& sc = g_StoryScene;
  CStage* stage = sc.Stage;
  if (!stage) return;
  RECT screen = Screen();
  const uint8_t shaderLevel = GetShaderLevel();
  const bool battle = BattleStates(sc.State);
  CChara* player = sc.Charas[0];
  EventCamera* ev = player ? player->GetEventCamera() : nullptr;
  const bool playerCamera = ev && ev->Active;

  CChara* visible[kMaxStoryCast];
  uint8_t visibleCount = 0;
  // The list for the floating info and the HUD is built only in battle states, so it stays empty
  // otherwise. It skips chara 0 and keeps on-field charas with Life above 0, which is at most 31
  // entries.
  for (int i = 1; battle && i < kMaxStoryCast; ++i) {
    CChara* c = sc.Charas[i];
    if (c && c->IsOnField() && c->GetStatus()->Life > 0.0f) visible[visibleCount++] = c;
  }

  Begin3D();
  // The player's event camera drives the view and the stage darkening only while it is active;
  // otherwise null and 0 are passed.
  stage->ApplyCamera(&sc.Camera, playerCamera ? ev : nullptr);
  SetSceneShaderGlobals();
  SetEffectShaderGlobals();
  stage->Draw(playerCamera ? ev->DarkenAlpha : 0, shaderLevel);
  if (battle) DrawAllFloatingInfo(visible, visibleCount);
  // The eye is read after ApplyCamera, so the near test in DrawCast uses this frame's camera.
  const CVector3 eye = GetCurrentCamera()->eye;
  DrawCast(player, eye, playerCamera, shaderLevel, stage);
  DrawShots();
  DrawEffects();
  FlushDrawQueue();
  SetBlendMode(kBlendAddAlpha);
  // BoundaryDisplay 0 draws the stage box. Any other value draws each chara's boundary: every
  // chara outside battle, and only on-field ones in battle.
  if (GetSettings()->BoundaryDisplay == 0) {
    stage->DrawBox();
  } else {
    for (int i = 0; i < kMaxStoryCast; ++i) {
      CChara* c = sc.Charas[i];
      if (c && (!battle || c->IsOnField())) c->DrawStageBoundary(stage);
    }
  }
  SetBlendMode(kBlendAlpha);

  Begin2D();
  if (player) {
    ApplyFrameTrail(&screen, player->IsBoostDashing() ? 1 : 0);
    const StoryStage* st = CurrentStoryStage();
    // When TakesSnapshot allows, the screen is copied into the snapshot cell of render target 1
    // numbered SnapshotCount. The count advances only if the copy succeeds, and the ending's
    // slideshow later reads these cells from the same target.
    if (st && sl::TakesSnapshot(g_StoryData.CurrentStage, sc.SnapshotCount, sc.TimeLeft, st->TimeLimit)) {
      const sl::Rect cell = sl::SnapshotCell(int(sc.SnapshotCount));
      if (BlitRenderTarget(nullptr, &cell, 1)) ++sc.SnapshotCount;
    }
    if (battle) player->DrawHud(stage, &sc.Camera, &screen, visible, visibleCount, sc.TimeLeft, 0);
  }
  DrawStoryEndBanner(&screen);
  const StoryStage* st = CurrentStoryStage();
  if (battle && st && st->stockMode) {
    uint8_t teams[4], stocks[4], count = 0;
    // Stock icons list only teams 0 to 3 that have members, in team order: members in teams 1 and
    // 3 give teams {1, 3} and count 2.
    for (uint8_t t = 0; t <= kMaxStoryTeam; ++t) {
      if (!st->TeamMembers[t]) continue;
      teams[count] = t;
      stocks[count] = st->TeamStocksLeft[t];
      ++count;
    }
    DrawIconRow(&screen, count, teams, stocks);
  }
}

void DrawStoryIntroBanner() {
  const StoryScene& sc = g_StoryScene;
  DrawBattleIntroBanner(sc.FadeAlpha, sc.SubState, sc.FadeMs);
}

void DrawStoryEndBanner(const RECT* screen) {
  const StoryScene& sc = g_StoryScene;
  // The banner function is called in every state, and is told to show only in the battle-end state
  // while the game is not paused.
  const bool shown = sc.State == kStoryBattleEnd && !sc.Paused;
  DrawBattleResultBanner(screen, sc.Charas[0], shown, sc.FadeMs, GetStoryWinner());
}

// ---- menus -----------------------------------------------------------------------------------

namespace {

// One box of rows from the console sheet, as the versus panels are laid out.
void DrawBox(const RECT* screen, const int* labels, int rows, int cursorRow, const versus_layout::PanelPhase& phase) {
  namespace vl = versus_layout;
  // The panel's place and row pitch come from the row count, the screen size and the phase's
  // spread.
  const vl::PanelPlace p = vl::LayoutPanel(rows, screen->right - screen->left, screen->bottom - screen->top, phase.spread);
  auto piece = [&](float x, float y, const vl::Rect& src) {
    DrawSpriteScaledXY(x, y, &src, phase.scaleX, phase.scaleY, 0xFFFFFFFF, 0, 1, 1, sl::kTexConsole);
  };
  piece(p.x, p.topY, vl::kPanelTop);
  for (int i = 0; i < rows; ++i) {
    // Row i sits at rowY0 + i*pitch. The label is drawn 10 units right of the row, and the cursor
    // 4 units right, on the cursor row only.
    const float y = p.rowY0 + float(i) * p.pitch;
    piece(p.x, y, vl::kPanelRow);
    piece(p.x + 10, y, vl::MenuLabel(labels[i]));
    if (i == cursorRow) piece(p.x + 4, y, vl::kPanelCursor);
  }
  piece(p.x, p.bottomY, vl::kPanelBottom);
}

}  // namespace

void DrawStoryMenu() {
  const StoryScene& sc = g_StoryScene;
  // The menu exists only while paused in the battle or battle-end state.
  if ((sc.State != kStoryBattle && sc.State != kStoryBattleEnd) || !sc.Paused) return;
  Begin2D();
  if (sc.SubState != 0) {
    // Any sub-state other than 0 only draws a black fill whose alpha is FadeAlpha: 128 gives
    // 0x80000000.
    FillRect(nullptr, uint32_t(sc.FadeAlpha) << 24);
    return;
  }
  const RECT screen = Screen();
  const versus_layout::PanelPhase phase = versus_layout::LayoutMenuPhase(sc.FadeMs, sc.SelectStep != 0, sc.ConfirmDecided != 0);
  if (!phase.shown) return;
  // Once the phase reaches confirmation, the question box replaces the menu.
  if (phase.confirm) {
    DrawStoryConfirm(&screen);
    return;
  }
  // These are MenuLabel indices. The pause menu has three rows; the battle-end menu has two, the
  // pause rows without the first.
  static const int kPause[3] = {0, 4, 6}, kContinue[2] = {4, 6};
  const bool pause = sc.State == kStoryBattle;
  DrawBox(&screen, pause ? kPause : kContinue, pause ? 3 : 2, sc.Cursor, phase);
}

void DrawStoryConfirm(const RECT* screen) {
  const StoryScene& sc = g_StoryScene;
  if (!screen) return;
  // The select flag is forced true, so the phase here is always the confirmation one.
  const versus_layout::PanelPhase phase = versus_layout::LayoutMenuPhase(sc.FadeMs, true, sc.ConfirmDecided != 0);
  if (!phase.shown) return;
  static const int kQuestion[3] = {9, 10, 11};
  Begin2D();
  DrawBox(screen, kQuestion, 3, sc.ConfirmCursor, phase);
}

// ---- ending ----------------------------------------------------------------------------------

const char* StoryUnlockNotice(uint32_t progressFlags, uint8_t story) {
  // The empty string means no notice, and DrawStoryEnding tests its first character. The first
  // text is chosen when none of the low ten progress bits (0x3FF) are set, the second for story 8,
  // and the third otherwise.
  if (!ShowsStoryUnlockNotice(progressFlags, story)) return "";
  if ((progressFlags & 0x3FF) == 0)
    return "·游戏角色 Tobble 已解开\n（故事、对战、网络模式、生存模式可用）\n·音乐「BGM 11」 已解开\n"
           "（对战、网络模式可用）\n·任务模式 已解开\n·生存模式 已解开";
  if (story == 8)
    return "·游戏角色 Caddrel 已解开\n（故事、对战、网络模式、生存模式可用）\n·音乐「BGM 12」 已解开\n"
           "（对战、网络模式可用）\n·音乐「BGM 12 II」 已解开\n（对战、网络模式可用）";
  return "·游戏角色 Skrell I型 已解开\n（对战、网络模式、生存模式可用）";
}

namespace {

void DrawEndingLines(float s, uint8_t alpha) {
  CTextCache* cache = GetTextCache();
  if (!cache || !g_StoryData.Ending) return;
  const int h = int(cache->GetLineHeight());
  for (int i = 0; i < g_StoryData.EndingCount; ++i) {
    // The width is known once the line is cached; an uncached line is placed by its height.
    const float y = sl::EndingLinePosition(i, g_StoryScene.PhaseMs, 0, h, s).y;
    if (!sl::EndingLineDrawn(y, h, s)) continue;
    const TextCacheEntry* e = CachedLine(cache, g_StoryData.Ending[i]);
    if (!e) continue;
    // The second pass places the line using its cached width, and the line is drawn at 1.5 times
    // s.
    const sl::Point at = sl::EndingLinePosition(i, g_StoryScene.PhaseMs, int(e->width), h, s);
    DrawEntry(cache, e, at.x, at.y, 1.5f * s, White(alpha));
  }
}

}  // namespace

void DrawStoryEnding() {
  const StoryScene& sc = g_StoryScene;
  const float s = Scale();
  Begin2D();
  // Black at alpha 0xA4 (164) dims whatever was drawn before.
  FillRect(nullptr, 0xA4000000);
  // The ending lines and the closing and caption pictures show through sub-state 4. The frame and
  // the slideshow are drawn in every sub-state.
  if (sc.SubState <= 4) {
    DrawEndingLines(s, sc.FadeAlpha);
    DrawSpriteScaled(280.0f * s, 248.0f * s, &sl::kEndingClosing, s, White(sc.PanelAlpha), 0, 0, sl::kTexTitle);
    DrawSpriteScaled(784.0f * s, 728.0f * s, &sl::kEndingCaption, s, White(sc.PanelAlpha), 0, 0, sl::kTexTitle);
  }
  // The white frame spans 48..464 by 235..551. The picture inside it spans 56..456 by 243..543,
  // which leaves an 8-unit border on each side before scaling.
  const gfx::Rect frame{int32_t(48 * s), int32_t(235 * s), int32_t(464 * s), int32_t(551 * s)};
  FillRect(&frame, White(sc.EndingAlpha));
  const gfx::Rect show{int32_t(56 * s), int32_t(243 * s), int32_t(456 * s), int32_t(543 * s)};
  // PhaseMs chooses which battle snapshot cell to show and how bright it is within EndingAlpha.
  const sl::Rect cell = sl::SnapshotCell(sl::SlideshowCell(sc.PhaseMs));
  DrawRenderTarget(&show, &cell, White(sl::SlideshowAlpha(sc.PhaseMs, sc.EndingAlpha)), 1);
  if (sc.SubState >= 5) {
    // From sub-state 5, a non-empty unlock notice is drawn centred at 512, 384, scaled by s.
    const char* notice = StoryUnlockNotice(GetGameState()->UnlockFlags, uint8_t(sc.StoryIndex));
    if (*notice) DrawCenteredTextPanel(512.0f, 384.0f, s, sc.PanelAlpha, notice);
  }
}

// ---- the scene's draw callback -------------------------------------------------------------

namespace {

// The story's select list: story i is told by character i.
const uint8_t kStoryCharas[kStoryFileCount] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};

// Clamps the story count to 1..10: 0 still offers one story, and any count above 10 offers ten.
int SelectableStories() { return std::clamp<int>(GetGameState()->StoryCount, 1, kStoryFileCount); }

void DrawSceneSelect() {
  const StoryScene& s = g_StoryScene;
  sl::SelectView v{s.SubState, s.SelectStep, s.SelectTimer, s.FadeAlpha, s.PanelAlpha, true, false};
  DrawStorySelect(v, kStoryCharas, SelectableStories(), s.Cursor);
}

}  // namespace

// Dispatches on the scene state. The select, prologue and ending screens sit on the backdrop. The
// event states draw the battle view under the event overlay, the intro state draws it under the
// banner, and the battle states draw it under the menu. Unknown states draw nothing.
void DrawStoryScene(TaskNode*) {
  const StoryScene& s = g_StoryScene;
  switch (s.State) {
    case kStorySelect:
      DrawStoryBackground(s.FadeAlpha);
      DrawSceneSelect();
      break;
    case kStoryPrologueState:
      DrawStoryBackground(s.FadeAlpha);
      DrawStoryPrologue();
      break;
    case kStoryLoad:
      break;  // the loading indicator thread draws
    case kStoryIntroCard:
      DrawStoryIntroCard();
      break;
    case kStoryEventsBefore:
    case kStoryEventsAfter:
      DrawStoryBattleView();
      DrawStoryEventOverlay();
      break;
    case kStoryBattleIntro:
      DrawStoryBattleView();
      DrawStoryIntroBanner();
      break;
    case kStoryBattle:
    case kStoryBattleEnd:
      DrawStoryBattleView();
      DrawStoryMenu();
      break;
    case kStoryEndingState:
      DrawStoryBackground(s.FadeAlpha);
      DrawStoryEnding();
      break;
    default:
      break;
  }
}
