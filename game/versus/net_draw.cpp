// The network battle's screens: the selection and rules screens over the room, and from the
// intro on the one battle view of this program's player, seen through the camera the host
// sent (the host builds its own the same way), with the intro and result banners and the
// host's result menu. The arithmetic is versus_layout's; only the differences are here.
#include "engine/camera.h"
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
#include "game/shell/unity.h"
#include "game/versus/net_battle.h"
#include "game/versus/net_scene_internal.h"
#include "game/versus/net_screens.h"

namespace vl = versus_layout;
namespace gfx = plat::gfx;

namespace {

// The screen's width and height, and `s`, the factor every layout coordinate and sprite is
// multiplied by.
struct Frame {
  int32_t w, h;
  float s;
};

// `r` starts as 640x480 before GetScreenRect is asked to fill it.
Frame ScreenFrame() {
  RECT r{0, 0, 640, 480};
  GetScreenRect(&r);
  Frame f{r.right - r.left, r.bottom - r.top, 0};
  f.s = vl::ScreenScale(f.w);
  return f;
}

// Both position and size are scaled by f.s. Only a flipped piece goes through the rotated call, at
// angle 0, since that call carries the flip flags.
void Piece(const Frame& f, uint16_t texture, const vl::Rect& src, float x, float y, uint32_t colour,
           vl::Flip flip = vl::Flip{0, 0}) {
  if (flip.h || flip.v)
    DrawSpriteScaledRotated(x * f.s, y * f.s, &src, f.s, 0.0f, colour, flip.h, flip.v, texture);
  else
    DrawSpriteScaled(x * f.s, y * f.s, &src, f.s, colour, 0, 0, texture);
}

float Width(const vl::Rect& r) { return float(r.right - r.left); }

// The reference value is 1 and both masks are full. Only kCmpNotEqual writes: it replaces the
// stencil value on pass, which is how DrawNetSlots marks the mask. Any other function only tests
// the stencil.
void SetStencil(bool on, uint32_t func) {
  ::SetRenderState(gfx::kRsStencilEnable, on ? 1u : 0u);
  if (!on) return;
  ::SetRenderState(gfx::kRsStencilFunc, func);
  ::SetRenderState(gfx::kRsStencilRef, 1);
  ::SetRenderState(gfx::kRsStencilMask, 0xFFFFFFFF);
  ::SetRenderState(gfx::kRsStencilWriteMask, 0xFFFFFFFF);
  ::SetRenderState(gfx::kRsStencilFail, gfx::kStKeep);
  ::SetRenderState(gfx::kRsStencilZFail, gfx::kStKeep);
  ::SetRenderState(gfx::kRsStencilPass, func == gfx::kCmpNotEqual ? gfx::kStReplace : gfx::kStKeep);
}

// Where a ready slot shows the centre button: slot 0's place, mirrored for the others as the
// slot boxes are.
constexpr vl::Point kReadyMarks[kNetSlots] = {{40, 272}, {792, 272}, {40, 496}, {792, 496}};

// The art of entry `choice` of a slot's own list: random at or past its end.
vl::CharaArt ArtOfChoice(const PlayerSlot& s, int choice) {
  // CharaCount is capped at the list's size so the index stays inside CharaList. The entry must
  // also be below the game's character count; otherwise the random art is used.
  const uint8_t count = s.CharaCount < kSlotCharaListSize ? s.CharaCount : kSlotCharaListSize;
  const CCharaData* def = nullptr;
  if (choice >= 0 && choice < count && s.CharaList[choice] < GetGameState()->CharaCount)
    def = GetCharaData(s.CharaList[choice]);
  if (!def) return vl::LookUpCharaArt(false, 0, 0, 0);
  return vl::LookUpCharaArt(true, def->PortraitIndex, def->SelectIndex, def->WeightClass);
}

uint8_t SlotTypeMark(uint8_t roomType) {
  // The room's types: this program's player, another program's, a computer.
  return roomType == kNetSlotLocal ? kSlotPlayer1 : roomType == kNetSlotRemote ? kSlotPlayer2 : kSlotComputer;
}

void DrawOccupiedSlot(const Frame& f, int slot, const PlayerSlot& ps, uint32_t white) {
  using vl::SlotPosition;
  const vl::CharaArt art = ArtOfChoice(ps, ps.CharaChoice);
  vl::Point p = SlotPosition(vl::kElemFace, slot);
  // The face is drawn with an equal stencil test, so it shows only where DrawNetSlots' mask set
  // the stencil to 1.
  SetStencil(true, gfx::kCmpEqual);
  Piece(f, art.faceTexture, art.face, p.x, p.y, white);
  SetStencil(false, 0);
  // Only the team's low two bits pick the frame, keeping the index in 0..3.
  const uint8_t team = ps.Team & 3;
  p = SlotPosition(vl::kElemFrame, slot);
  Piece(f, vl::SlotFrameTexture(team), vl::SlotFrameRect(team, slot), p.x, p.y, white);
  p = SlotPosition(vl::kElemTypeLabel, slot);
  Piece(f, vl::kTexSelect04, vl::kTypeLabel, p.x, p.y, white);
  p = SlotPosition(vl::kElemBrackets, slot);
  Piece(f, vl::kTexSelect04, vl::kLeftBracket, p.x, p.y, white);
  Piece(f, vl::kTexSelect04, vl::TypeMarkRect(SlotTypeMark(ps.Type)), p.x + 20, p.y - 15, white);
  Piece(f, vl::kTexSelect04, vl::kRightBracket, p.x + 72, p.y, white);
  p = SlotPosition(vl::kElemBadge, slot);
  if (ps.Type == kSlotComputer)
    Piece(f, vl::kTexSelect04, vl::kComputerBadge, p.x - 10, p.y + 5, white);
  else
    Piece(f, vl::kTexSelect04, ps.Type == kNetSlotRemote ? vl::kPlayer2Badge : vl::kPlayer1Badge, p.x, p.y, white);
  p = SlotPosition(vl::kElemNamePlate, slot);
  // Odd slots sit in the right column (x 792 in kReadyMarks), so their name plate ends at the
  // point instead of starting there.
  Piece(f, vl::kTexSelect04, art.namePlate, (slot & 1) ? p.x - Width(art.namePlate) : p.x, p.y, white);
  p = SlotPosition(vl::kElemNameBar, slot);
  Piece(f, vl::kTexSelect04, vl::kNameBar, p.x, p.y, white, vl::SlotFlip(vl::kElemNameBar, slot));
  p = SlotPosition(vl::kElemLowerBar, slot);
  Piece(f, vl::kTexSelect04, vl::kLowerBar, p.x, p.y, white, vl::SlotFlip(vl::kElemLowerBar, slot));
  p = SlotPosition(vl::kElemWeightLabel, slot);
  Piece(f, vl::kTexSelect04, vl::kWeightLabel, p.x, p.y, white);
  Piece(f, vl::kTexSelect04, art.weightPlate, p.x + 73, p.y, white);
  p = SlotPosition(vl::kElemHandicapLabel, slot);
  Piece(f, vl::kTexSelect04, vl::kHandicapLabel, p.x, p.y, white);
  // At most five handicap pips are drawn, whatever the value.
  const int pips = ps.Handicap > 5 ? 5 : ps.Handicap;
  for (int k = 0; k < pips; ++k) Piece(f, vl::kTexSelect04, vl::kHandicapPip, p.x + vl::HandicapPipOffset(k), p.y, white);
  p = SlotPosition(vl::kElemCorner, slot);
  Piece(f, vl::kTexSelect01, vl::kCornerPiece, p.x, p.y, white, vl::SlotFlip(vl::kElemCorner, slot));
}

// The network rows are character, team, handicap, type; each lights the piece it changes.
void DrawRowHighlight(const Frame& f, int slot, uint32_t row, uint32_t white) {
  // The rows 0..3 light pieces 1, 2, 3 and 0. For example, the type row (3) lights piece 0.
  const int piece = int((row + 1) & 3);
  const vl::SlotElement e = vl::SlotElement(vl::kElemRow0 + piece);
  const vl::Point p = vl::SlotPosition(e, slot);
  Piece(f, vl::kTexStageSam01, vl::RowHighlightRect(piece), p.x, p.y, white, vl::SlotFlip(e, slot));
}

// The ring holds n character cards plus the random card at index n, hence `j <= n`. A choice past
// n is drawn as random. g_NetOutsideCamera carries the ring's scroll direction; while scrolling,
// the cards turn by RingTurn of the timer.
void DrawRing(const PlayerSlot& ps, uint32_t white) {
  const int n = GetGameState()->SelectableCharaCount < kSlotCharaListSize ? GetGameState()->SelectableCharaCount
                                                                            : kSlotCharaListSize;
  const uint32_t anim = g_NetOutsideCamera;
  const bool scrolling = anim == kRingScrollRight || anim == kRingScrollLeft;
  const float turn = scrolling ? vl::RingTurn(g_NetTimer) : 0.0f;
  const float radius = vl::RingRadius(kPanelIdle, 0);
  const int choice = ps.CharaChoice > n ? n : ps.CharaChoice;
  Begin3D();
  ::SetRenderState(gfx::kRsZWriteEnable, 0);
  for (int j = 0; j <= n; ++j) {
    const float angle = vl::RingCardAngle(j, choice, n, scrolling ? anim : 0, turn);
    // At rest the chosen card's place in the ring is scaled to zero; it is drawn again below,
    // enlarged at the front (1.4) inside its frame (1.7).
    const float scale = (j == choice && !scrolling) ? 0.0f : 1.0f;
    CMatrix world = vl::RingCardWorld(scale, angle, radius);
    vl::Rect card = j == n ? vl::kRandomCard : ArtOfChoice(ps, j).card;
    DrawBillboard(&world, &card, white, vl::kTexCharaFace01);
  }
  if (!scrolling) {
    vl::Rect card = choice >= n ? vl::kRandomCard : ArtOfChoice(ps, choice).card;
    CMatrix world = vl::RingCardWorld(1.4f, 0.0f, radius);
    DrawBillboard(&world, &card, white, vl::kTexCharaFace01);
    world = vl::RingCardWorld(1.7f, 0.0f, radius);
    DrawBillboard(&world, &vl::kCardFrame, white, vl::kTexCharaFace01);
  }
  ::SetRenderState(gfx::kRsZWriteEnable, 1);
  Begin2D();
}

// Caps the value at 99. Two digits go at x 775 and 807, a single digit at 775; for example, 12
// draws 1, then 2.
void DrawDigits(const Frame& f, unsigned value, float y, uint32_t colour) {
  if (value >= 100) value = 99;
  if (value >= 10) {
    Piece(f, vl::kTexBgmName, vl::kMusicDigitRects[value / 10], 775, y, colour);
    Piece(f, vl::kTexBgmName, vl::kMusicDigitRects[value % 10], 807, y, colour);
  } else {
    Piece(f, vl::kTexBgmName, vl::kMusicDigitRects[value], 775, y, colour);
  }
}

void DrawRulesValue(const Frame& f, const BattleSetup& r, int item, uint8_t a) {
  const GameState* gs = GetGameState();
  const uint32_t white = vl::White(a);
  switch (item) {
    case 0: {
      uint16_t tex = vl::kTexStageSam01;
      vl::Rect pic = vl::kRandomStagePicture;
      // The stage choice must be inside both StageCount and StageList's bytes, and the id must
      // have a picture; otherwise the random picture stays. Ids below kStagesOnFirstSheet are on
      // the first sheet.
      if (r.StageChoice < r.StageCount && r.StageChoice < sizeof r.StageList) {
        const uint8_t id = r.StageList[r.StageChoice];
        if (id < vl::kStagePictureCount) {
          pic = vl::kStagePictureRects[id];
          tex = id < vl::kStagesOnFirstSheet ? vl::kTexStageSam01 : vl::kTexStageSam02;
        }
      }
      Piece(f, tex, pic, 495, 112, white);
      Piece(f, vl::kTexSelect06, vl::kRulesArrow, 432, 176, white);
      Piece(f, vl::kTexSelect06, vl::kRulesArrow, 952, 176, white, vl::Flip{1, 0});
      Piece(f, vl::kTexSelect05, vl::kRulesStageBar, 390, 256, white);
      return;
    }
    case 1: {
      // A choice at or past TotalBgmCount shows random, and one below BuiltinBgmCount shows its
      // built-in plate. The rest are user tracks numbered from 1: with 10 built in, choice 12
      // shows 3.
      const uint8_t choice = r.MusicChoice, builtIn = gs->BuiltinBgmCount;
      if (choice >= gs->TotalBgmCount) {
        Piece(f, vl::kTexBgmName, vl::kRandomMusicPlate, 710 - Width(vl::kRandomMusicPlate) / 2, 280, white);
      } else if (choice < builtIn) {
        const uint8_t id = choice < sizeof(gs->BgmList) ? gs->BgmList[choice] : 0xFF;
        const vl::Rect plate = id < vl::kMusicPlateCount ? vl::kMusicPlateRects[id] : vl::kRandomMusicPlate;
        Piece(f, vl::kTexBgmName, plate, 710 - Width(plate) / 2, 280, white);
      } else {
        Piece(f, vl::kTexBgmName, vl::kUserMusicPlate, 615, 280, white);
        DrawDigits(f, unsigned(choice - builtIn + 1), 280, white);
      }
      Piece(f, vl::kTexSelect06, vl::kRulesArrow, 432, 276, white);
      Piece(f, vl::kTexSelect06, vl::kRulesArrow, 952, 276, white, vl::Flip{1, 0});
      return;
    }
    case 2: {
      vl::RulesOption o[5];
      vl::RulesOptions(2, o);
      // Item 2 lights only the one option matching whether stock mode is on.
      const vl::RulesOption& on = o[r.StockMode ? 1 : 0];
      Piece(f, on.texture, on.src, on.at.x, on.at.y, vl::Yellow(a));
      return;
    }
    default: {
      vl::RulesOption o[5];
      const int n = vl::RulesOptions(item, o);
      // Stocks count from 1, so option Stocks-1 is lit. Items past 7 all read AwakeningGain. The
      // stock options turn grey when stock mode is off.
      const int chosen = item == 3 ? r.Stocks - 1 : item == 4 ? r.PlacedItems : item == 5 ? r.TimeRule
                       : item == 6 ? r.ComputerLevel : item == 7 ? r.MagicRegen : r.AwakeningGain;
      for (int i = 0; i < n; ++i) {
        uint32_t colour = i == chosen ? vl::Yellow(a) : white;
        if (item == 3 && !r.StockMode) colour = vl::Grey(a);
        Piece(f, o[i].texture, o[i].src, o[i].at.x, o[i].at.y, colour);
      }
      return;
    }
  }
}

void DrawBanner(const vl::BannerSprite& s) {
  DrawSpriteScaledXY(s.x, s.y, &s.src, s.scaleX, s.scaleY, vl::White(s.alpha), 0, 1, 1, vl::kTexConsole);
}

// Black, with only the alpha byte set.
void BlackFill(uint8_t alpha) { FillRect(nullptr, uint32_t(alpha) << 24); }

// The layout comes from the row count, the screen size and the phase's spread. Each row gets its
// background, its label 10 to the right and, on cursorRow, the cursor; a cursorRow outside
// 0..rows-1 draws no cursor.
void DrawPanel(const RECT* screen, const int* labels, int rows, int cursorRow, const vl::PanelPhase& phase) {
  const int32_t w = screen->right - screen->left, h = screen->bottom - screen->top;
  const vl::PanelPlace p = vl::LayoutPanel(rows, w, h, phase.spread);
  auto piece = [&](float x, float y, const vl::Rect& src) {
    DrawSpriteScaledXY(x, y, &src, phase.scaleX, phase.scaleY, 0xFFFFFFFF, 0, 1, 1, vl::kTexConsole);
  };
  piece(p.x, p.topY, vl::kPanelTop);
  for (int i = 0; i < rows; ++i) {
    const float y = p.rowY0 + float(i) * p.pitch;
    piece(p.x, y, vl::kPanelRow);
    piece(p.x + 10, y, vl::MenuLabel(labels[i]));
    if (i == cursorRow) piece(p.x + 4, y, vl::kPanelCursor);
  }
  piece(p.x, p.bottomY, vl::kPanelBottom);
}

// Drawn whole, without the sorted path: every fighter in the intro, and fighters in a
// special move, a grab or a hit that the camera may cut through.
bool DrawnWhole(const CChara* c, uint8_t state) {
  if (state == kNetIntro) return true;
  const uint8_t a = c->Status.ActionState;
  return a == 5 || a == 13 || a == 14 || a == 15;
}

}  // namespace

// The mask is drawn with colour writes off and a not-equal stencil, so it sets stencil 1 without
// showing. Faces are then drawn only inside it.
void DrawNetSlots() {
  const Frame f = ScreenFrame();
  const uint32_t white = vl::White(g_NetMenuFade);
  Begin2D();
  Piece(f, vl::kTexSelect04, vl::kPanelBackground, 30, 92, white);
  Piece(f, vl::kTexSelect04, vl::kHeader, 30, 15, white);
  ::SetRenderState(gfx::kRsColorWriteEnable, 0);
  SetStencil(true, gfx::kCmpNotEqual);
  Piece(f, vl::kTexStencilMask, vl::kStencilMask, 30, 92, 0xFFFFFFFF);
  SetStencil(false, 0);
  ::SetRenderState(gfx::kRsColorWriteEnable, gfx::kWriteRed | gfx::kWriteGreen | gfx::kWriteBlue | gfx::kWriteAlpha);

  // Room, cursor and row are copied under the lock, and all drawing works from the copies.
  g_NetGameLock.Enter();
  const BattleSetup room = g_NetRoom;
  // The host edits the slot under its cursor (slot 0 when the cursor is past the slots), a joining
  // program its own slot.
  const int edited = g_NetIsHost ? int(g_NetCursor < kNetSlots ? g_NetCursor : 0) : int(g_NetOwnSlot & 3);
  const uint32_t row = g_NetRow;
  g_NetGameLock.Leave();

  for (int slot = 0; slot < kNetSlots; ++slot) {
    const PlayerSlot& ps = room.Slots[slot];
    // The row highlight shows only on the edited slot and only while it is not ready. An empty
    // slot shows only the type row's highlight.
    const bool panelHere = slot == edited && !ps.Ready;
    if (ps.Type == kSlotEmpty) {
      if (panelHere && row == 3) DrawRowHighlight(f, slot, 3, white);
      const vl::Point p = vl::SlotPosition(vl::kElemBadge, slot);
      Piece(f, vl::kTexSelect04, vl::kEmptyPlate, p.x, p.y + 22, white);
      continue;
    }
    DrawOccupiedSlot(f, slot, ps, white);
    if (panelHere) DrawRowHighlight(f, slot, row, white);
    if (ps.Ready) Piece(f, vl::kTexSelect01, vl::kCentreButtonRect, kReadyMarks[slot].x, kReadyMarks[slot].y, white);
  }
  // An occupied, unready edited slot gets the character ring; any other case gets the cursor
  // frame.
  const PlayerSlot& mine = room.Slots[edited];
  if (mine.Type != kSlotEmpty && !mine.Ready) {
    DrawRing(mine, white);
  } else {
    const vl::Point p = vl::SlotPosition(vl::kElemCursorFrame, edited);
    Piece(f, vl::kTexStageSam01, vl::kCursorFrame, p.x, p.y, white, vl::SlotFlip(vl::kElemCursorFrame, edited));
  }
}

void DrawNetRules() {
  const Frame f = ScreenFrame();
  const uint8_t a = g_NetMenuFade;
  g_NetGameLock.Enter();
  const BattleSetup room = g_NetRoom;
  const int cursor = int(g_NetCursor);
  g_NetGameLock.Leave();
  Begin2D();
  // The backdrop is black at half the menu fade: a fade of 255 gives alpha 128.
  FillRect(nullptr, uint32_t(uint32_t(a) * 128 / 255) << 24);
  Piece(f, vl::kTexSelect01, vl::kRulesTitle0, 30, 15, vl::White(a));
  for (int item = 0; item < vl::kRulesItemCount; ++item) {
    const vl::RulesItem& it = vl::kRulesItems[item];
    const bool lit = vl::RulesLabelLit(item, cursor, room.StockMode != 0);
    Piece(f, vl::RulesLabelTexture(item), it.label, it.labelAt.x, it.labelAt.y, lit ? vl::White(a) : vl::Grey(a));
    DrawRulesValue(f, room, item, a);
  }
}

// The whole frame is drawn under g_NetGameLock. Nothing is drawn without a stage and this player's
// fighter. The host sends its snapshots first, at the start of the frame.
void DrawNetBattleView() {
  g_NetGameLock.Enter();
  CStage* stage = g_NetStage;
  const uint8_t own = g_NetOwnSlot < kNetSlots ? g_NetOwnSlot : 0;
  CChara* viewer = g_NetCharas[own];
  if (!stage || !viewer) {
    g_NetGameLock.Leave();
    return;
  }
  if (g_NetIsHost) SendSnapshots();
  const uint8_t state = GetNetSceneState(0);
  const uint8_t shaderLevel = GetShaderLevel();
  const RECT screen = [] {
    RECT r{0, 0, 640, 480};
    GetScreenRect(&r);
    return r;
  }();

  // The other occupied fighters, with this player's left out, go to the floating info and the HUD.
  CChara* others[kNetSlots];
  uint8_t otherCount = 0;
  for (int i = 0; i < kNetSlots; ++i)
    if (i != own && g_NetCharas[i] && g_NetRoom.Slots[i].Type != kSlotEmpty) others[otherCount++] = g_NetCharas[i];

  const NetCamera& cam = g_NetCameras[own];
  const CVector3 eye = cam.Eye;
  // Look and up arrive as int16 values scaled by 10000. The look-at point is the eye plus the look
  // direction.
  const CVector3 ahead(cam.Look[0] / 10000.0f, cam.Look[1] / 10000.0f, cam.Look[2] / 10000.0f);
  const CVector3 up(cam.Up[0] / 10000.0f, cam.Up[1] / 10000.0f, cam.Up[2] / 10000.0f);
  const CVector3 lookAt = eye + ahead;
  Begin3D();
  SetCameraLookAt(0, 1, &eye, &lookAt, &up, 0);
  SetSceneShaderGlobals();
  SetEffectShaderGlobals();
  stage->Draw(cam.DarkenAlpha, shaderLevel);
  DrawShots();
  DrawAllFloatingInfo(others, otherCount);
  for (int i = 0; i < kNetSlots; ++i)
    if (g_NetCharas[i] && g_NetRoom.Slots[i].Type != kSlotEmpty) g_NetCharas[i]->DrawChatBalloon();
  for (int i = 0; i < kNetSlots; ++i) {
    CChara* c = g_NetCharas[i];
    if (!c || g_NetRoom.Slots[i].Type == kSlotEmpty) continue;
    // The intro and the listed actions are drawn whole. Otherwise the distance from the eye picks
    // the culled path or the plain draw.
    if (DrawnWhole(c, state)) {
      c->Draw(&eye, 0, shaderLevel);
      c->DrawWeaponTrail();
    } else if (vl::UsesSortedPath((GetCharaCentre(c) - eye).Length())) {
      c->DrawCulled(&eye, shaderLevel);
    } else {
      c->Draw(&eye, 1, shaderLevel);
      c->DrawWeaponTrail();
    }
    c->DrawShadow(stage);
  }
  DrawEffects();
  FlushDrawQueue();
  SetBlendMode(kBlendAddAlpha);
  // A boundary setting of 0 draws the stage box; any other setting draws each fighter's boundary.
  // Both use additive blending, and alpha blending is set back afterwards.
  if (GetSettings()->BoundaryDisplay == 0) {
    stage->DrawBox();
  } else {
    for (int i = 0; i < kNetSlots; ++i)
      if (g_NetCharas[i] && g_NetRoom.Slots[i].Type != kSlotEmpty) g_NetCharas[i]->DrawStageBoundary(stage);
  }
  SetBlendMode(kBlendAlpha);

  Begin2D();
  RECT rect = screen;
  // The HUD and the result banner use this rect, after the frame trail has been applied with the
  // boost-dash flag.
  ApplyFrameTrail(&rect, viewer->IsBoostDashing() ? 1 : 0);
  viewer->DrawHud(stage, &g_NetCameraRigs[own], &rect, others, otherCount, g_NetRoundTimer, 0);
  // Only teams with members get an icon, so count is at most kVersusTeams.
  if (g_NetRoom.StockMode) {
    uint8_t teams[kVersusTeams], stocks[kVersusTeams], count = 0;
    for (uint8_t t = 0; t < kVersusTeams; ++t) {
      if (!g_NetRoom.TeamMembers[t]) continue;
      teams[count] = t;
      stocks[count] = g_NetTeamStocks[t];
      ++count;
    }
    RECT row = vl::StockRowViewport(screen, 1);
    DrawIconRow(&row, count, teams, stocks);
  }
  if (state == kNetIntro) DrawNetIntroBanner();
  if (state == kNetResult) {
    DrawNetResultBanner(&rect, viewer);
    DrawNetResultMenu();
  }
  g_NetGameLock.Leave();
}

void DrawNetIntroBanner() {
  Begin2D();
  // While the battle fade is nonzero only the black fill shows; the banner waits for it to reach
  // 0.
  if (g_NetBattleFade != 0) {
    BlackFill(g_NetBattleFade);
    return;
  }
  const RECT screen = [] {
    RECT r{0, 0, 640, 480};
    GetScreenRect(&r);
    return r;
  }();
  vl::BannerSprite sprites[6];
  // Up to six sprites, laid out from the sub-state and the scene timer.
  const int n = vl::LayoutIntroBanner(GetNetSceneState(1), g_NetTimer, screen.right - screen.left,
                                      screen.bottom - screen.top, sprites);
  for (int i = 0; i < n; ++i) DrawBanner(sprites[i]);
}

void DrawNetResultBanner(const RECT* viewport, CChara* viewer) {
  // The banner is hidden once the timer passes 6340 ms, where the host's menu begins. The banner
  // kind depends on whether the winner matches the viewer's team.
  if (!viewport || !viewer || g_NetTimer > kNetResultMenuMs) return;
  vl::BannerSprite s;
  const vl::ResultBanner kind = vl::ChooseResultBanner(g_NetWinner, viewer->GetTeam());
  if (vl::LayoutResultBanner(kind, g_NetTimer, *viewport, &s)) DrawBanner(s);
}

void DrawNetResultMenu() {
  Begin2D();
  // On the way out only the black shows, on every program (joining ones get the fade).
  if (GetNetSceneState(1) != 0 || g_NetBattleFade != 0) {
    BlackFill(g_NetBattleFade);
    return;
  }
  // A joining program sees only the black on the way out, never the menu.
  if (!g_NetIsHost) return;
  const RECT screen = [] {
    RECT r{0, 0, 640, 480};
    GetScreenRect(&r);
    return r;
  }();
  const vl::PanelPhase phase = NetResultMenuPhase(g_NetTimer, g_NetKeyGuard);
  if (!phase.shown) return;
  // While the yes/no box is in its phase it replaces the list entirely.
  if (phase.confirm) {
    DrawNetConfirm(&screen);
    return;
  }
  int labels[4];
  for (int i = 0; i < 4; ++i) labels[i] = kNetResultMenuCodes[i];
  DrawPanel(&screen, labels, 4, int(g_NetCursor), phase);
}

void DrawNetConfirm(const RECT* screen) {
  if (!screen) return;
  // The phase is worked out again here, so the box draws only in its confirm phase, with the three
  // labels and the cursor on g_NetRow.
  const vl::PanelPhase phase = NetResultMenuPhase(g_NetTimer, g_NetKeyGuard);
  if (!phase.shown || !phase.confirm) return;
  static const int kQuestion[3] = {9, 10, 11};
  Begin2D();
  DrawPanel(screen, kQuestion, 3, int(g_NetRow), phase);
}
