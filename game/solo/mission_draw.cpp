// The mission scene's screens: the list with the chosen mission's texts, the battle view with
// the mission's counter, the result overlay; and the text and counter pieces the survival
// screens share.
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/camera.h"
#include "engine/drawqueue.h"
#include "engine/effect.h"
#include "engine/renderstate.h"
#include "engine/sprite.h"
#include "engine/task.h"
#include "engine/textcache.h"
#include "engine/texture_slots.h"
#include "game/battle/shot.h"
#include "game/battle/stage.h"
#include "game/fighter/chara.h"
#include "game/fighter/chara_util.h"
#include "game/settings/settings.h"
#include "game/shell/menu_draw.h"
#include "game/shell/options.h"
#include "game/shell/select07_layout.h"
#include "game/shell/settings_apply.h"
#include "game/shell/startup.h"
#include "game/shell/unity.h"
#include "game/solo/mission_entry.h"
#include "game/solo/mission_scene.h"
#include "game/solo/solo_draw.h"
#include "game/solo/solo_layout.h"
#include "game/versus/text_panel.h"
#include "game/versus/versus_layout.h"

namespace gfx = plat::gfx;
namespace s7 = select07;
namespace sl = solo_layout;
namespace vl = versus_layout;

namespace {

constexpr uint16_t kSelectBackdrop = 2;
constexpr uint16_t kDisc1 = 17, kDisc2 = 18;

RECT Screen() {
  RECT r{0, 0, 640, 480};
  GetScreenRect(&r);
  return r;
}

float Scale() {
  const RECT r = Screen();
  return LayoutScale(r.right - r.left);
}

uint32_t Colour(uint32_t rgb, uint8_t alpha) { return uint32_t(alpha) << 24 | (rgb & 0xFFFFFF); }
constexpr uint32_t kWhite = 0xFFFFFF, kGrey = 0x808080;

void Sheet(float x, float y, const gfx::Rect& src, float scale, uint32_t colour) {
  DrawSpriteScaled(x, y, &src, scale, colour, 0, 0, s7::kTexture);
}

void DrawCounterOf(const RECT* screen, const sl::Counter& c) {
  if (!screen) return;
  sl::CounterPiece pieces[5];
  const int n = sl::LayoutCounter(c, screen->left, screen->bottom, pieces);
  Begin2D();
  for (int i = 0; i < n; ++i) DrawSprite(pieces[i].x, pieces[i].y, &pieces[i].src, 0xFFFFFFFF, 0, s7::kTexture);
}

// The select screens' backdrop: the stretched picture and the two turning discs.
void DrawSelectBackdrop(uint8_t alpha) {
  Begin2D();
  const gfx::Rect whole{0, 0, 1023, 767};
  DrawSpriteStretched(nullptr, &whole, Colour(kWhite, alpha), 0, kSelectBackdrop);
  CVector3 eye(0, 1, 0), look(0, 1, 1), up(0, 1, 0);
  SetCameraLookAt(0, 1, &eye, &look, &up, 0);
  GetCurrentCamera()->ApplyView();
  SetPerspective(60, -1.0f, 0.1f, 20000.0f, 0);
  Begin3D();
  ::SetRenderState(gfx::kRsZWriteEnable, 0);
  SetBlendMode(kBlendAlpha);
  const uint8_t discAlpha = uint8_t(uint32_t(alpha) * 160 / 255);
  const uint16_t textures[2] = {kDisc1, kDisc2};
  for (int i = 0; i < 2; ++i) {
    CMatrix scale, turn, at;
    scale.SetScalingUniform(14.0f);
    turn.SetRotationZXY(g_BackdropDiscs[i].angles);
    at.SetTranslation(&g_BackdropDiscs[i].position);
    CMatrix world = scale * turn * at;
    DrawBillboard(&world, &vl::kBackdropDisc, Colour(kWhite, discAlpha), textures[i]);
  }
  ::SetRenderState(gfx::kRsZWriteEnable, 1);
  Begin2D();
}

// Fighter i is drawn whole (no sorted path) while the intro camera flies, or while the
// player's event camera involves it.
bool DrawnWhole(CChara* c, CChara* player, bool eventCamera) {
  if (g_MissionScene.IntroCamera == 1) return true;
  if (!eventCamera) return false;
  CChara* partner = player->GetStatus()->GrabPartner;
  return c == player || c == partner || c->GetStatus()->GrabPartner == player;
}

int MissionFighters() { return g_MissionData.CharaCount < kMaxMissionCharas ? g_MissionData.CharaCount : kMaxMissionCharas; }

bool OnField(int i) { return g_MissionCharas[i] && g_MissionCharas[i]->IsOnField(); }

uint32_t OpponentsLeft() {
  CChara* player = g_MissionCharas[0];
  uint32_t n = 0;
  for (int i = 1; i < MissionFighters(); ++i) {
    CChara* c = g_MissionCharas[i];
    if (c && c->GetTeam() != player->GetTeam() && c->GetStatus()->Life > 0.0f) ++n;
  }
  return n;
}

void DrawMissionSceneView() {
  DrawMissionBattle();
}

std::string Printf(const char* format, uint32_t value) {
  char out[64];
  std::snprintf(out, sizeof out, format, value);
  return out;
}

}  // namespace

// ---- shared pieces ----------------------------------------------------------------------------

void DrawCachedText(float x, float y, float scale, uint32_t colour, const char* text) {
  CTextCache* cache = GetTextCache();
  if (!cache || !text || !*text) return;
  const TextCacheEntry* e = cache->Find(text);
  if (!e) {
    cache->CacheText("%s", text);
    return;
  }
  const gfx::Rect r{int32_t(e->x), int32_t(e->y), int32_t(e->x + e->width), int32_t(e->y + e->height)};
  cache->DrawScaled(x * scale, y * scale, &r, 1.5f * scale, colour, 0, 0);
}

void DrawLabelValue(float x, float y, float scale, uint8_t alpha, const char* label, const char* value) {
  DrawCachedText(x, y, scale, Colour(kWhite, alpha), label);
  DrawCachedText(x + 230, y, scale, Colour(kWhite, alpha), value);
}

void DrawDefeatedCounter(const RECT* screen, uint32_t value) { DrawCounterOf(screen, {sl::kCounterDefeated, value}); }
void DrawRemainingCounter(const RECT* screen, uint32_t value) { DrawCounterOf(screen, {sl::kCounterRemaining, value}); }
void DrawTimesCounter(const RECT* screen, uint32_t value) { DrawCounterOf(screen, {sl::kCounterTimes, value}); }

void DrawSoloIntroBanner(uint8_t fade, uint8_t subState, uint32_t timer) {
  Begin2D();
  if (fade != 0) {
    FillRect(nullptr, uint32_t(fade) << 24);
    return;
  }
  const RECT screen = Screen();
  vl::BannerSprite sprites[6];
  const int n = vl::LayoutIntroBanner(subState, timer, screen.right - screen.left, screen.bottom - screen.top, sprites);
  for (int i = 0; i < n; ++i)
    DrawSpriteScaledXY(sprites[i].x, sprites[i].y, &sprites[i].src, sprites[i].scaleX, sprites[i].scaleY,
                       vl::White(sprites[i].alpha), 0, 1, 1, vl::kTexConsole);
}

// ---- the scene's draw callback -------------------------------------------------------------------

void DrawMissionScene(TaskNode*) {
  switch (g_MissionState) {
    case kMissionSelect:
      DrawMissionSelect();
      break;
    case kMissionLoading:
      break;  // the loading indicator thread draws
    case kMissionIntro:
      DrawMissionSceneView();
      DrawSoloIntroBanner(g_MissionScene.Fade, g_MissionSubState, g_MissionScene.Timer);
      break;
    case kMissionBattle:
    case kMissionResult:
      DrawMissionSceneView();
      DrawMissionMenu();
      break;
    default:
      break;
  }
}

// ---- state 0 ----------------------------------------------------------------------------------

void DrawMissionSelect() {
  const GameState* gs = GetGameState();
  const MissionScene& m = g_MissionScene;
  const uint8_t a = m.Fade;
  const float s = Scale();
  const uint32_t white = Colour(kWhite, a), grey = Colour(kGrey, a);
  const uint32_t cleared = gs->MissionProgressCount, count = gs->MissionTable ? gs->MissionCount : 0;

  DrawSelectBackdrop(a);
  Sheet(32 * s, 20 * s, s7::kMissionTitle, s, white);

  static const float kBoxes[8][4] = {{52, 132, 224, 8},   {556, 132, 248, 8},   {852, 132, 120, 8},
                                     {52, 188, 0, 336},   {100, 188, 408, 336}, {556, 188, 248, 336},
                                     {852, 188, 120, 336}, {52, 572, 920, 160}};
  for (const auto& b : kBoxes) DrawFrameBox(b[0], b[1], b[2], b[3], s, a);

  char heading[64];
  std::snprintf(heading, sizeof heading, "完成数   ： %u/%u", cleared, count);
  DrawCachedText(40, 120, s, white, heading);
  DrawCachedText(544, 120, s, white, "最高分");
  DrawCachedText(840, 120, s, white, "最高评价");

  const sl::ScrollThumb thumb = sl::LayoutScrollThumb(m.ListTop, cleared, count);
  Sheet(44 * s, thumb.y * s, s7::kScrollThumb, s, thumb.white ? white : grey);
  Sheet(44 * s, 180 * s, s7::kScrollUp, s, m.ListTop == 0 ? grey : white);
  Sheet(44 * s, 516 * s, s7::kScrollDown, s, cleared < m.ListTop + sl::kListRows ? grey : white);

  for (uint32_t r = m.ListTop; r < m.ListTop + sl::kListRows && r < count; ++r) {
    const float y = 180.0f + 32.0f * float(r - m.ListTop);
    const uint32_t colour = r == m.Cursor ? white : grey;
    const std::string number = sl::RowNumber(r);
    const char digit[2][2] = {{number[0], 0}, {number[1], 0}};
    DrawCachedText(92, y, s, colour, digit[0]);
    DrawCachedText(114, y, s, colour, digit[1]);
    DrawCachedText(150, y, s, colour, "：");
    const MissionEntry& e = gs->MissionTable[r];
    switch (sl::ClassifyRow(r, cleared)) {
      case sl::kRowHidden:
        DrawCachedText(192, y, s, colour, "？？？？？？？？？");
        DrawCachedText(544, y, s, colour, "－");
        break;
      case sl::kRowNext:
        DrawCachedText(192, y, s, colour, e.Title);
        DrawCachedText(544, y, s, colour, "－");
        break;
      case sl::kRowCleared: {
        DrawCachedText(192, y, s, colour, e.Title);
        const MissionProgress& best = gs->MissionProgressTable[r];
        DrawCachedText(544, y, s, colour, sl::FormatBestResult(e.Kind, best).c_str());
        // A stored record is outside input: a rating past the grades draws no picture.
        if (best.Rating < kMissionGrades) Sheet(868 * s, y * s, s7::ListGrade(best.Rating), s, white);
        break;
      }
    }
  }

  if (m.Cursor < count) {
    static const char* const kHeadings[5] = {"任务目标", "使用角色", "时间限制", "敌对角色", "评价条件"};
    const MissionEntry& e = gs->MissionTable[m.Cursor];
    for (int k = 0; k < 5; ++k) {
      const float y = 560.0f + 36.0f * float(k);
      DrawCachedText(40, y, s, white, kHeadings[k]);
      DrawCachedText(296, y, s, white, "：");
      DrawCachedText(320, y, s, white, e.Texts[k]);
    }
  }
}

// ---- states 2-4 --------------------------------------------------------------------------------

void DrawMissionBattle() {
  CStage* stage = g_MissionScene.Stage;
  CChara* player = g_MissionCharas[0];
  if (!stage || !player) return;
  const RECT screen = Screen();
  const uint8_t shaderLevel = GetShaderLevel();

  CChara* targets[kMaxMissionCharas];
  uint8_t targetCount = 0;
  for (int i = 1; i < MissionFighters(); ++i) {
    if (!OnField(i)) continue;
    CChara* c = g_MissionCharas[i];
    if (c->GetStatus()->Life > 0.0f && !(g_MissionData.Fighters[i].DisabledActions & kMissionNearCentre))
      targets[targetCount++] = c;
  }
  EventCamera* ev = player->GetEventCamera();
  const bool eventCamera = ev && ev->Active;
  const CameraRig* rig = &g_MissionCamera;

  Begin3D();
  stage->ApplyCamera(rig, eventCamera ? ev : nullptr);
  SetSceneShaderGlobals();
  SetEffectShaderGlobals();
  stage->Draw(eventCamera ? ev->DarkenAlpha : 0, shaderLevel);
  DrawShots();
  DrawAllFloatingInfo(targets, targetCount);
  for (int i = 0; i < MissionFighters(); ++i) {
    if (!OnField(i)) continue;
    CChara* c = g_MissionCharas[i];
    if (DrawnWhole(c, player, eventCamera)) {
      c->Draw(&rig->Eye, 0, shaderLevel);
      c->DrawWeaponTrail();
    } else if (vl::UsesSortedPath((GetCharaCentre(c) - rig->Eye).Length())) {
      c->DrawCulled(&rig->Eye, shaderLevel);
    } else {
      c->Draw(&rig->Eye, 1, shaderLevel);
      c->DrawWeaponTrail();
    }
    c->DrawShadow(stage);
  }
  DrawEffects();
  FlushDrawQueue();
  SetBlendMode(kBlendAddAlpha);
  if (GetSettings()->BoundaryDisplay == 0) {
    stage->DrawBox();
  } else {
    for (int i = 0; i < MissionFighters(); ++i)
      if (OnField(i)) g_MissionCharas[i]->DrawStageBoundary(stage);
  }
  SetBlendMode(kBlendAlpha);

  Begin2D();
  RECT rect = screen;
  ApplyFrameTrail(&rect, player->IsBoostDashing() ? 1 : 0);
  player->DrawHud(stage, rig, &rect, targets, targetCount, g_MissionScene.TimeLeft, 1);

  const MissionData& d = g_MissionData;
  DrawCounterOf(&screen, sl::MissionCounter(d.Kind, d.CharaCount, d.TargetCount, OpponentsLeft(),
                                            *player->GetBattleStats()));
  DrawMissionResult(&screen, player);
}

void DrawMissionResult(const RECT* screen, CChara* player) {
  const MissionScene& m = g_MissionScene;
  if (g_MissionState != kMissionResult || m.MenuOpen || m.Timer < 4001 || !screen || !player) return;
  const float s = Scale();
  const uint8_t rating = ComputeMissionRating();
  const sl::ResultBanner b =
      sl::LayoutResultBanner(rating, m.Timer, screen->right - screen->left, screen->bottom - screen->top, s);
  Begin2D();
  if (b.shown)
    DrawSpriteScaledXY(b.x, b.y, &b.src, b.scaleX, b.scaleY, Colour(kWhite, b.alpha), 0, 1, 1, s7::kTexture);
  if (!b.box) return;

  DrawFrameBox(340, 252, 344, 184, s, 255);
  const MissionData& d = g_MissionData;
  const BattleStats& st = *player->GetBattleStats();
  const uint8_t kind = d.Kind;
  if (kind >= kMissionSkill1Count && kind <= kMissionSkill1Count + 2)
    DrawLabelValue(340, 256, s, 255, "魔力技命中次数", Printf(": %u次", st.SlotMoveScore[kind - kMissionSkill1Count]).c_str());
  else if (kind == kMissionDefeatMany || kind == kMissionKeepLife)
    DrawLabelValue(340, 256, s, 255, "破敌数", Printf(": %u", st.KnockOuts).c_str());
  else if (kind == kMissionReflect)
    DrawLabelValue(340, 256, s, 255, "反弹次数", Printf(": %u", st.BestReflectStreak).c_str());
  else
    DrawLabelValue(340, 256, s, 255, "过关时间", (": " + sl::FormatMissionTime(m.TimeLeft)).c_str());

  float lifeY = 292;
  int skill = -1;
  if (kind >= kMissionSkill1Hits && kind <= kMissionSkill1Hits + 2) skill = kind - kMissionSkill1Hits;
  if (kind >= kMissionSkill1Count && kind <= kMissionSkill1Count + 2) skill = kind - kMissionSkill1Count;
  if (skill >= 0) {
    DrawLabelValue(340, 292, s, 255, "魔力技发动次数", Printf(": %u次", st.SlotUses[skill]).c_str());
    lifeY = 328;
  }
  if (kind == kMissionProtect)
    DrawLabelValue(340, lifeY, s, 255, "Tamsel的剩余体力", Printf(": %u℅", LifePercentage(g_MissionCharas[1])).c_str());
  else
    DrawLabelValue(340, lifeY, s, 255, "剩余体力", Printf(": %u℅", LifePercentage(player)).c_str());

  if (rating < kMissionGrades) Sheet(424 * s, 368 * s, s7::kResultGrades[rating], s, 0xFFFFFFFF);

  // The first clear's news, before the result menu records it.
  const GameState* gs = GetGameState();
  if (d.MissionNumber >= gs->MissionProgressCount) {
    const uint8_t chara = sl::MissionResultCharacter(d.MissionNumber);
    const CCharaData* def = chara != 255 ? GetCharaData(chara) : nullptr;
    const std::string name = def ? std::string(def->Name, strnlen(def->Name, sizeof def->Name)) : "";
    const std::string text = sl::MissionResultText(d.MissionNumber, name.c_str());
    if (!text.empty()) DrawCenteredTextPanel(512, 580, s, 255, text.c_str());
  }
}
