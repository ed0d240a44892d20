// The survival scene's draw callback and its screens: the character select over the turning
// background, the battle view with the defeated counter and the round's banner, and the
// result with the run's totals and what it opened.
#include <cstdio>
#include <string>

#include "engine/drawqueue.h"
#include "engine/effect.h"
#include "engine/renderstate.h"
#include "engine/sprite.h"
#include "engine/task.h"
#include "game/battle/shot.h"
#include "game/battle/stage.h"
#include "game/fighter/chara.h"
#include "game/fighter/chara_util.h"
#include "game/settings/settings.h"
#include "game/shell/menu_draw.h"
#include "game/shell/select07_layout.h"
#include "game/shell/settings_apply.h"
#include "game/shell/startup.h"
#include "game/solo/solo_draw.h"
#include "game/solo/solo_layout.h"
#include "game/solo/story_draw.h"
#include "game/solo/survival_scene.h"
#include "game/versus/text_panel.h"
#include "game/versus/versus_layout.h"

namespace gfx = plat::gfx;
namespace s7 = select07;
namespace sl = solo_layout;
namespace vl = versus_layout;

namespace {

// The chara whose result picture is drawn at zoom 2.4 instead of 3.0.
constexpr uint8_t kNarrowPictureChara = 7;

// Starts from 640x480 in case GetScreenRect leaves the rectangle unchanged.
RECT Screen() {
  RECT r{0, 0, 640, 480};
  GetScreenRect(&r);
  return r;
}

// The layout scale for the current screen width, applied to every position and size on the 2D
// screens.
float Scale() {
  const RECT r = Screen();
  return LayoutScale(r.right - r.left);
}

// White with the alpha in the top byte: alpha 128 gives 0x80FFFFFF.
uint32_t White(uint8_t alpha) { return uint32_t(alpha) << 24 | 0xFFFFFF; }

uint8_t ChosenChara() { return g_SurvivalSetup.Slots[0].CharaChoice; }

// During the intro flight every fighter is drawn whole. Under an active event camera only the
// player, its grab partner and a fighter grabbing the player are; otherwise the distance test in
// DrawSurvivalBattle decides.
bool DrawnWhole(CChara* c, CChara* player, bool eventCamera) {
  if (g_SurvivalScene.IntroCamera == 1) return true;
  if (!eventCamera) return false;
  CChara* partner = player->GetStatus()->GrabPartner;
  return c == player || c == partner || c->GetStatus()->GrabPartner == player;
}

// Formats a count as the value column, so 12 becomes ": 12".
std::string Count(uint32_t value) {
  char out[32];
  std::snprintf(out, sizeof out, ": %u", value);
  return out;
}

}  // namespace

void DrawSurvivalScene(TaskNode*) {
  const SurvivalScene& s = g_SurvivalScene;
  switch (g_SurvivalState) {
    case kSurvivalSelect:
      DrawStoryBackground(s.Fade);
      DrawSurvivalSelect();
      break;
    case kSurvivalLoading:
      // Nothing is drawn by the task while loading.
      break;  // the loading indicator thread draws
    case kSurvivalIntro:
      DrawSurvivalBattle();
      DrawSoloIntroBanner(s.Fade, g_SurvivalSubState, s.Timer);
      break;
    case kSurvivalBattle:
    case kSurvivalStageEnd:
      DrawSurvivalBattle();
      DrawSurvivalMenu();
      break;
    case kSurvivalResult:
      DrawStoryBackground(s.Fade);
      DrawSurvivalResult();
      break;
    default:
      break;
  }
}

void DrawSurvivalSelect() {
  const SurvivalScene& s = g_SurvivalScene;
  const GameState* gs = GetGameState();
  // Capped at 14 entries, the same cap the select state uses.
  const int count = gs->SelectableCharaCount < 14 ? gs->SelectableCharaCount : 14;
  // The zoomed picture has no leaving variant here.
  const story_layout::SelectView view{g_SurvivalSubState, int32_t(s.Slide), s.SlideTimer, s.Fade, s.MusicOn, false,
                                      false};
  DrawStorySelect(view, gs->CharaList, count, int(s.Cursor));
}

void DrawSurvivalBattle() {
  const SurvivalScene& s = g_SurvivalScene;
  CStage* stage = s.Stage;
  CChara* player = g_SurvivalCharas[0];
  if (!stage || !player) return;
  const RECT screen = Screen();
  const uint8_t shaderLevel = GetShaderLevel();
  const int fighters = SurvivalFighterCount();

  CChara* others[kSurvivalFighters];
  uint8_t otherCount = 0;
  // Every fighter but the player, for the floating info and the player's HUD.
  for (int i = 1; i < fighters; ++i) others[otherCount++] = g_SurvivalCharas[i];
  EventCamera* ev = player->GetEventCamera();
  const bool eventCamera = ev && ev->Active;
  const CameraRig* rig = &g_SurvivalCamera;

  Begin3D();
  // An active event camera overrides the rig's view and darkens the stage by its DarkenAlpha.
  stage->ApplyCamera(rig, eventCamera ? ev : nullptr);
  SetSceneShaderGlobals();
  SetEffectShaderGlobals();
  stage->Draw(eventCamera ? ev->DarkenAlpha : 0, shaderLevel);
  DrawShots();
  DrawAllFloatingInfo(others, otherCount);
  for (int i = 0; i < fighters; ++i) {
    CChara* c = g_SurvivalCharas[i];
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
  // The queue is flushed while the alpha blend is still set, before switching to additive blending
  // for the boundary.
  FlushDrawQueue();
  SetBlendMode(kBlendAddAlpha);
  // BoundaryDisplay 0 draws the stage's box; any other value draws each fighter's own boundary.
  if (GetSettings()->BoundaryDisplay == 0) {
    stage->DrawBox();
  } else {
    for (int i = 0; i < fighters; ++i) g_SurvivalCharas[i]->DrawStageBoundary(stage);
  }
  SetBlendMode(kBlendAlpha);

  Begin2D();
  RECT rect = screen;
  // The frame trail is on only while the player boost-dashes.
  ApplyFrameTrail(&rect, player->IsBoostDashing() ? 1 : 0);
  player->DrawHud(stage, rig, &rect, others, otherCount, s.TimeLeft, 0);
  // The run's total plus this battle's knock-outs, since a battle's stats join the totals only at
  // the stage-end step.
  DrawDefeatedCounter(&screen, s.Totals.Stats.KnockOuts + player->GetBattleStats()->KnockOuts);

  // The result banner shows only in the stage end with the menu closed, and only on frames where
  // LayoutResultBanner places a sprite.
  if (g_SurvivalState == kSurvivalStageEnd && !s.MenuOpen) {
    vl::BannerSprite b;
    const vl::ResultBanner kind = vl::ChooseResultBanner(GetSurvivalWinner(), player->GetTeam());
    if (vl::LayoutResultBanner(kind, s.Timer, screen, &b)) {
      Begin2D();
      DrawSpriteScaledXY(b.x, b.y, &b.src, b.scaleX, b.scaleY, vl::White(b.alpha), 0, 1, 1, vl::kTexConsole);
    }
  }
}

void DrawSurvivalResult() {
  const SurvivalScene& s = g_SurvivalScene;
  const float sc = Scale();
  // Two alphas: fade covers the picture and the title, text the result picture, box, lines and
  // notice, so the texts fade out first.
  const uint8_t fade = s.Fade, text = s.ResultFade;
  Begin2D();

  const gfx::Rect picture{0, 0, 768, 768};
  // The 768-pixel picture is drawn from x = -1000 scaled, at three quarters of the fade's opacity.
  const float zoom = (ChosenChara() == kNarrowPictureChara ? 2.4f : 3.0f) * sc;
  DrawSpriteScaled((-816 - 184) * sc, -192 * sc, &picture, zoom, White(uint8_t(0.75f * float(fade))), 0, 0,
                   kSurvivalPictureTexture);
  DrawSpriteScaled(32 * sc, 12 * sc, &s7::kSurvivalTitle, sc, White(fade), 0, 0, s7::kTexture);
  DrawSpriteScaled(316 * sc, 12 * sc, &s7::kSurvivalResultPicture, sc, White(text), 0, 0, s7::kTexture);
  DrawFrameBox(288, 160, 448, 390, sc, text);

  const BattleStats& t = s.Totals.Stats;
  const struct {
    float y;
    const char* label;
    std::string value;
  } lines[] = {
      {164, "关卡完成", Count(s.StagesCleared)},
      {196, "击破数", Count(t.KnockOuts)},
      {228, "总战斗时间", ": " + sl::FormatMissionTime(s.Totals.BattleTime)},
      {260, "总伤害", Count(t.DamageTaken)},
      {292, "总命中数", Count(t.Hits)},
      {324, "最高连击数", Count(t.MaxCombo)},
      {356, "魔力爆发", Count(t.Awakenings)},
      {388, "魔力技１", Count(t.SlotUses[0])},
      {420, "魔力技２", Count(t.SlotUses[1])},
      {452, "魔力技３", Count(t.SlotUses[2])},
      {484, "奥技１", Count(t.SuperUses[0])},
      {516, "奥技２", Count(t.SuperUses[1])},
  };
  for (const auto& line : lines) DrawLabelValue(302, line.y, sc, text, line.label, line.value.c_str());

  // The best is stored only as the screen closes: until then it is the best before this run.
  const std::string unlock = sl::SurvivalUnlockText(GetGameState()->SurvivalBest, s.StagesCleared, kTrainingGroundName);
  // An empty unlock text draws no panel.
  if (!unlock.empty()) DrawCenteredTextPanel(512, 660, sc, text, unlock.c_str());
}
