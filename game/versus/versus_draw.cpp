// The versus scene's draw callback and the screens over the battle: the battle view of each
// human player, the intro and result banners, and the menu panels.
#include "game/versus/versus_draw.h"

#include "engine/drawqueue.h"
#include "engine/effect.h"
#include "engine/renderstate.h"
#include "engine/sprite.h"
#include "game/battle/shot.h"
#include "game/battle/stage.h"
#include "game/fighter/chara.h"
#include "game/fighter/chara_util.h"
#include "game/settings/settings.h"
#include "game/shell/menu_draw.h"
#include "game/shell/settings_apply.h"
#include "game/shell/startup.h"
#include "game/versus/versus_layout.h"
#include "game/versus/versus_scene.h"

namespace vl = versus_layout;

namespace {

constexpr uint32_t kOpaqueWhite = 0xFFFFFFFF;

// The screen rectangle, seeded with 640 x 480 and then passed to GetScreenRect to fill.
RECT Screen() {
  RECT r{0, 0, 640, 480};
  GetScreenRect(&r);
  return r;
}

// Draws one texture-19 sprite at its place and scales, tinted white with its alpha.
void DrawBanner(const vl::BannerSprite& s) {
  DrawSpriteScaledXY(s.x, s.y, &s.src, s.scaleX, s.scaleY, vl::White(s.alpha), 0, 1, 1, vl::kTexConsole);
}

void BlackFill(uint8_t alpha) {
  // Fills the whole target in black, with alpha in the top byte. Example: alpha 128 gives
  // 0x80000000.
  FillRect(nullptr, uint32_t(alpha) << 24);
}

// The fighter draws itself whole (no sorted path) while the camera is not its own chase
// camera: the intro's outside cameras, or a grab's event camera on the fighters it involves.
bool DrawnWhole(CChara* c, CChara* viewer, bool eventCamera) {
  // While the intro runs with panel animation 1, every fighter is drawn whole, whoever views.
  if (g_VersusState <= kVersusIntro && g_VersusPanelAnimation == 1) return true;
  if (!eventCamera) return false;
  CChara* partner = viewer->GetStatus()->GrabPartner;
  // Under the viewer's event camera, only the viewer, its grab partner and any fighter grabbing
  // the viewer are drawn whole. Every other fighter takes the distance test below.
  return c == viewer || c == partner || c->GetStatus()->GrabPartner == viewer;
}

void DrawFighters(CChara* viewer, const CameraRig* rig, bool eventCamera, uint8_t shaderLevel) {
  for (int i = 0; i < kVersusSlots; ++i) {
    CChara* c = g_VersusCharas[i];
    if (!c || g_VersusSetup.Slots[i].Type == kSlotEmpty) continue;
    if (DrawnWhole(c, viewer, eventCamera)) {
      c->Draw(&rig->Eye, 0, shaderLevel);
      c->DrawWeaponTrail();
    } else {
      const CVector3 centre = GetCharaCentre(c);
      // Fighters within 6 units of the eye go through DrawCulled without a weapon trail; farther
      // ones are drawn with flag 1 and their trail.
      if (vl::UsesSortedPath((centre - rig->Eye).Length())) {
        c->DrawCulled(&rig->Eye, shaderLevel);
      } else {
        c->Draw(&rig->Eye, 1, shaderLevel);
        c->DrawWeaponTrail();
      }
    }
    // Each occupied fighter's shadow is drawn whichever path drew its body.
    c->DrawShadow(g_VersusStage);
  }
}

// One panel of rows: the frame top, a row background, label and (on the cursor's row) the
// cursor bar per row, the frame bottom; each piece scaled about its own centre.
void DrawPanel(const RECT* screen, const int* labels, int rows, int cursorRow, const vl::PanelPhase& phase) {
  const int32_t w = screen->right - screen->left, h = screen->bottom - screen->top;
  // The spread from the phase sets the row pitch while the panel opens, so rows slide apart as it
  // grows.
  vl::PanelPlace p = vl::LayoutPanel(rows, w, h, phase.spread);
  auto piece = [&](float x, float y, const vl::Rect& src) {
    DrawSpriteScaledXY(x, y, &src, phase.scaleX, phase.scaleY, kOpaqueWhite, 0, 1, 1, vl::kTexConsole);
  };
  piece(p.x, p.topY, vl::kPanelTop);
  for (int i = 0; i < rows; ++i) {
    float y = p.rowY0 + float(i) * p.pitch;
    piece(p.x, y, vl::kPanelRow);
    piece(p.x + 10, y, vl::MenuLabel(labels[i]));
    // The cursor bar is drawn after the label of its row, so it lies over that label.
    if (i == cursorRow) piece(p.x + 4, y, vl::kPanelCursor);
  }
  piece(p.x, p.bottomY, vl::kPanelBottom);
}

}  // namespace

void DrawVersusScene(TaskNode*) {
  switch (g_VersusState) {
    case kVersusSelect:
      DrawVersusSelectScreen();
      break;
    case kVersusLoading:
      // Nothing is drawn here for this state.
      break;  // the loading indicator thread draws
    case kVersusIntro:
      DrawVersusBattleView();
      DrawBattleIntroBanner();
      break;
    case kVersusBattle:
    case kVersusResult:
      DrawVersusBattleView();
      // DrawVersusMenu returns at once while the menu is closed.
      DrawVersusMenu();
      break;
    default:
      break;
  }
}

void DrawVersusBattleView() {
  CStage* stage = g_VersusStage;
  // Without a stage, nothing is drawn at all, not even the stock row.
  if (!stage) return;
  const RECT screen = Screen();
  const int32_t w = screen.right - screen.left, h = screen.bottom - screen.top;
  const uint8_t humans = g_VersusSetup.HumanCount;
  const uint8_t shaderLevel = GetShaderLevel();
  uint8_t types[kVersusSlots];
  for (int i = 0; i < kVersusSlots; ++i) types[i] = g_VersusSetup.Slots[i].Type;

  RECT last = screen;
  // At least one pass runs even with no human, using viewer 0.
  for (uint8_t v = 0; v < (humans ? humans : 1); ++v) {
    vl::ViewerChoice who = vl::ChooseViewer(types, humans, v);
    // A viewer without a fighter gets no 3D view, HUD or banner.
    if (who.slot < 0 || !g_VersusCharas[who.slot]) continue;
    CChara* viewer = g_VersusCharas[who.slot];
    const CameraRig* rig = &g_VersusCameras[who.rig];
    CChara* others[kVersusSlots];
    uint8_t otherCount = 0;
    // The viewer's opponents for floating info and HUD: every occupied slot except the viewer's
    // own.
    for (int i = 0; i < kVersusSlots; ++i)
      if (i != who.slot && g_VersusCharas[i] && types[i] != kSlotEmpty) others[otherCount++] = g_VersusCharas[i];
    EventCamera* ev = viewer->GetEventCamera();
    const bool eventCamera = ev && ev->Active;

    vl::BattleViewport vp = vl::LayoutBattleViewport(humans, v, w, h);
    // Only a split screen sets a viewport and perspective per half. A single viewer keeps the
    // current ones.
    if (humans >= 2) {
      SetViewport(vp.x, vp.y, vp.width, vp.height);
      SetPerspective(60, vp.aspect, 0.1f, 20000.0f, 0);
    }
    Begin3D();
    // The event camera replaces the rig only while it is active, and also darkens the stage by its
    // alpha.
    stage->ApplyCamera(rig, eventCamera ? ev : nullptr);
    SetSceneShaderGlobals();
    SetEffectShaderGlobals();
    stage->Draw(eventCamera ? ev->DarkenAlpha : 0, shaderLevel);
    DrawShots();
    DrawAllFloatingInfo(others, otherCount);
    DrawFighters(viewer, rig, eventCamera, shaderLevel);
    DrawEffects();
    // The queued draws are flushed before the blend changes to additive for the boundaries; alpha
    // blending is restored afterwards.
    FlushDrawQueue();
    SetBlendMode(kBlendAddAlpha);
    // Setting 0 draws the stage's box. Any other value draws each occupied fighter's own boundary.
    if (GetSettings()->BoundaryDisplay == 0) {
      stage->DrawBox();
    } else {
      for (int i = 0; i < kVersusSlots; ++i)
        if (g_VersusCharas[i] && types[i] != kSlotEmpty) g_VersusCharas[i]->DrawStageBoundary(stage);
    }
    SetBlendMode(kBlendAlpha);

    Begin2D();
    RECT rect = vp.rect;
    // The frame-trail effect is on while the viewer is boost dashing.
    ApplyFrameTrail(&rect, viewer->IsBoostDashing() ? 1 : 0);
    viewer->DrawHud(stage, rig, &rect, others, otherCount, g_VersusTimeLeft, 0);
    DrawBattleResultBanner(&rect, viewer);
    // The stock row is placed from the last viewport that was actually drawn.
    last = vp.rect;
  }
  // After a split, the full-screen viewport and perspective are restored.
  if (humans >= 2) {
    SetViewport(0, 0, uint32_t(w), uint32_t(h));
    SetPerspective(60, -1.0f, 0.1f, 20000.0f, 0);
  }
  if (g_VersusSetup.StockMode) {
    // Only teams with members are listed. Example: members on teams 0 and 2 give count 2 with
    // teams {0, 2} and their stocks.
    uint8_t teams[kVersusTeams], stocks[kVersusTeams], count = 0;
    for (uint8_t t = 0; t < kVersusTeams; ++t) {
      if (!g_VersusSetup.TeamMembers[t]) continue;
      teams[count] = t;
      stocks[count] = g_VersusSetup.TeamStocks[t];
      ++count;
    }
    RECT row = vl::StockRowViewport(last, humans);
    Begin2D();
    DrawIconRow(&row, count, teams, stocks);
  }
}

// Reads the versus scene's own fade, sub-state and timer.
void DrawBattleIntroBanner() { DrawBattleIntroBanner(g_VersusOverlayFade, g_VersusSubState, g_VersusTimer); }

void DrawBattleIntroBanner(uint8_t fade, uint8_t subState, uint32_t timer) {
  Begin2D();
  // While the fade is nonzero, only the black overlay is drawn, with no banners.
  if (fade != 0) {
    BlackFill(fade);
    return;
  }
  const RECT screen = Screen();
  vl::BannerSprite sprites[6];
  int n = vl::LayoutIntroBanner(subState, timer, screen.right - screen.left, screen.bottom - screen.top, sprites);
  for (int i = 0; i < n; ++i) DrawBanner(sprites[i]);
}

void DrawBattleResultBanner(const RECT* viewport, CChara* viewer) {
  // Shown only in the result state while the menu is closed.
  DrawBattleResultBanner(viewport, viewer, g_VersusState == kVersusResult && !g_VersusMenuOpen, g_VersusTimer,
                         g_VersusWinner);
}

void DrawBattleResultBanner(const RECT* viewport, CChara* viewer, bool shown, uint32_t timer, uint8_t winner) {
  if (!shown || !viewport || !viewer) return;
  vl::BannerSprite s;
  vl::ResultBanner kind = vl::ChooseResultBanner(winner, viewer->GetTeam());
  if (vl::LayoutResultBanner(kind, timer, *viewport, &s)) DrawBanner(s);
}

void DrawVersusMenu() {
  // Draws only in the battle and result states while the menu is open.
  if ((g_VersusState != kVersusBattle && g_VersusState != kVersusResult) || !g_VersusMenuOpen) return;
  Begin2D();
  if (g_VersusSubState != 0) {
    // An outcome is fading in: the black alone, no panel.
    BlackFill(g_VersusOverlayFade);
    return;
  }
  const RECT screen = Screen();
  // The menu timer drives both the list panel and the confirmation panel; phase.confirm switches
  // to the confirmation panel.
  vl::PanelPhase phase = vl::LayoutMenuPhase(g_VersusTimer, g_VersusItemChosen != 0, g_VersusChoiceMade != 0);
  if (!phase.shown) return;
  if (phase.confirm) {
    DrawVersusConfirm(&screen);
    return;
  }
  const uint8_t* items = nullptr;
  // At most 8 items are drawn. Each item's code is used directly as its label index.
  int n = GetVersusMenuItems(g_VersusState, g_VersusVariant, &items);
  int labels[8];
  if (n > 8) n = 8;
  for (int i = 0; i < n; ++i) labels[i] = items[i];
  DrawPanel(&screen, labels, n, int(g_VersusCursor), phase);
}

void DrawVersusConfirm(const RECT* screen) {
  if (!screen) return;
  // itemChosen is passed as true, because this panel exists only after an item is chosen.
  vl::PanelPhase phase = vl::LayoutMenuPhase(g_VersusTimer, true, g_VersusChoiceMade != 0);
  if (!phase.shown) return;
  const uint8_t* items = nullptr;
  int n = GetVersusMenuItems(g_VersusState, g_VersusVariant, &items);
  // The level list replaces the yes/no question when the cursor is on the computer-level item. The
  // cursor is checked against n before items is read.
  bool level = g_VersusCursor < uint32_t(n) && items[g_VersusCursor] == kMenuComputerLevel;
  static const int kQuestion[3] = {9, 10, 11};
  static const int kLevels[7] = {1, 13, 14, 15, 16, 17, 12};
  Begin2D();
  // Rows and cursor row come from g_VersusRow, not from the item cursor.
  DrawPanel(screen, level ? kLevels : kQuestion, level ? 7 : 3, int(g_VersusRow), phase);
}
