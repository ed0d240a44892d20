// The versus select and rules screens (state 0): the backdrop and its two discs, the four slot
// boxes with their faces cut by the stencil mask, the open slot panel's character ring, the
// cursor, and the rules screen. Laid out in a 1024 x 768 frame drawn at the screen scale.
#include "engine/camera.h"
#include "engine/renderstate.h"
#include "engine/sprite.h"
#include "game/fighter/chara_data.h"
#include "game/settings/settings.h"
#include "game/shell/options.h"
#include "game/shell/settings_apply.h"
#include "game/shell/unity.h"
#include "game/versus/versus_draw.h"
#include "game/versus/versus_layout.h"
#include "game/versus/versus_scene.h"

namespace vl = versus_layout;
namespace gfx = plat::gfx;

namespace {

// Screen width and height in pixels, plus s, the factor that maps 1024 x 768 layout coordinates to
// screen pixels.
struct Frame {
  int32_t w, h;
  float s;
};

// r starts as 640 x 480 before GetScreenRect fills it. The scale comes from the width alone, so
// the height never changes s.
Frame ScreenFrame() {
  RECT r{0, 0, 640, 480};
  GetScreenRect(&r);
  Frame f{r.right - r.left, r.bottom - r.top, 0};
  f.s = vl::ScreenScale(f.w);
  return f;
}

// A sprite of the 1024 x 768 layout at (x, y), scaled by s; flipped pieces keep their place.
void Piece(const Frame& f, uint16_t texture, const vl::Rect& src, float x, float y, uint32_t colour,
           vl::Flip flip = vl::Flip{0, 0}) {
  // Only the rotated call takes flip flags, so flipped pieces use it with zero rotation. Both
  // paths multiply the layout position by s: with s = 0.5, layout x 30 lands at screen x 15.
  if (flip.h || flip.v)
    DrawSpriteScaledRotated(x * f.s, y * f.s, &src, f.s, 0.0f, colour, flip.h, flip.v, texture);
  else
    DrawSpriteScaled(x * f.s, y * f.s, &src, f.s, colour, 0, 0, texture);
}

// Returned as a float so callers can halve it for centring or subtract it from a layout x.
float Width(const vl::Rect& r) { return float(r.right - r.left); }

// Reference 1 and full masks. The pass operation is Replace only for NotEqual, so the mask pass
// writes 1 under every pixel it draws. An Equal pass keeps the stencil as it is and passes only
// where 1 was written.
void SetStencil(bool on, uint32_t func) {
  ::SetRenderState(gfx::kRsStencilEnable, on ? 1u : 0u);
  // Disabling touches only the enable flag; each enable sets every other stencil state again, so
  // stale values never leak between passes.
  if (!on) return;
  ::SetRenderState(gfx::kRsStencilFunc, func);
  ::SetRenderState(gfx::kRsStencilRef, 1);
  ::SetRenderState(gfx::kRsStencilMask, 0xFFFFFFFF);
  ::SetRenderState(gfx::kRsStencilWriteMask, 0xFFFFFFFF);
  ::SetRenderState(gfx::kRsStencilFail, gfx::kStKeep);
  ::SetRenderState(gfx::kRsStencilZFail, gfx::kStKeep);
  ::SetRenderState(gfx::kRsStencilPass, func == gfx::kCmpNotEqual ? gfx::kStReplace : gfx::kStKeep);
}

// The art of list entry `choice`: random at or past the list's end or without a definition.
vl::CharaArt ArtOfChoice(uint8_t choice) {
  // The index is read from CharaList only when it is below both SelectableCharaCount and
  // sizeof(CharaList).
  const GameState* gs = GetGameState();
  const CCharaData* def = nullptr;
  if (choice < gs->SelectableCharaCount && choice < sizeof(gs->CharaList)) def = GetCharaData(gs->CharaList[choice]);
  // An index past the list, or a list entry with no definition, gives the random art (first
  // argument false).
  if (!def) return vl::LookUpCharaArt(false, 0, 0, 0);
  return vl::LookUpCharaArt(true, def->PortraitIndex, def->SelectIndex, def->WeightClass);
}

// Relies on DrawVersusSlots having written the mask into the stencil first. The face goes under
// everything else, and the frame, labels and bars are drawn over it unmasked.
void DrawOccupiedSlot(const Frame& f, int slot, const PlayerSlot& ps, uint32_t white) {
  using vl::SlotPosition;
  const vl::CharaArt art = ArtOfChoice(ps.CharaChoice);
  // The face shows only inside the mask.
  vl::Point p = SlotPosition(vl::kElemFace, slot);
  // Equal against reference 1: face pixels appear only where the mask pass stored 1.
  SetStencil(true, gfx::kCmpEqual);
  Piece(f, art.faceTexture, art.face, p.x, p.y, white);
  // Stencil goes off before the frame so the frame and the labels draw over the whole slot.
  SetStencil(false, 0);

  p = SlotPosition(vl::kElemFrame, slot);
  Piece(f, vl::SlotFrameTexture(ps.Team), vl::SlotFrameRect(ps.Team, slot), p.x, p.y, white);
  p = SlotPosition(vl::kElemTypeLabel, slot);
  Piece(f, vl::kTexSelect04, vl::kTypeLabel, p.x, p.y, white);
  p = SlotPosition(vl::kElemBrackets, slot);
  Piece(f, vl::kTexSelect04, vl::kLeftBracket, p.x, p.y, white);
  // The type mark sits 20 right of and 15 above the left bracket; the right bracket sits 72 right
  // of it.
  Piece(f, vl::kTexSelect04, vl::TypeMarkRect(ps.Type), p.x + 20, p.y - 15, white);
  Piece(f, vl::kTexSelect04, vl::kRightBracket, p.x + 72, p.y, white);
  p = SlotPosition(vl::kElemBadge, slot);
  // The computer badge is shifted 10 left and 5 down. kSlotPlayer2 gets the player 2 badge; every
  // other non-computer type gets the player 1 badge.
  if (ps.Type == kSlotComputer)
    Piece(f, vl::kTexSelect04, vl::kComputerBadge, p.x - 10, p.y + 5, white);
  else
    Piece(f, vl::kTexSelect04, ps.Type == kSlotPlayer2 ? vl::kPlayer2Badge : vl::kPlayer1Badge, p.x, p.y, white);
  p = SlotPosition(vl::kElemNamePlate, slot);
  // Odd slots (1 and 3) right-align the plate on p.x: a 120-wide plate at p.x 900 is drawn from x
  // 780.
  Piece(f, vl::kTexSelect04, art.namePlate, (slot & 1) ? p.x - Width(art.namePlate) : p.x, p.y, white);
  p = SlotPosition(vl::kElemNameBar, slot);
  Piece(f, vl::kTexSelect04, vl::kNameBar, p.x, p.y, white, vl::SlotFlip(vl::kElemNameBar, slot));
  p = SlotPosition(vl::kElemLowerBar, slot);
  Piece(f, vl::kTexSelect04, vl::kLowerBar, p.x, p.y, white, vl::SlotFlip(vl::kElemLowerBar, slot));
  p = SlotPosition(vl::kElemWeightLabel, slot);
  Piece(f, vl::kTexSelect04, vl::kWeightLabel, p.x, p.y, white);
  // The weight plate sits 73 right of its label.
  Piece(f, vl::kTexSelect04, art.weightPlate, p.x + 73, p.y, white);
  p = SlotPosition(vl::kElemHandicapLabel, slot);
  Piece(f, vl::kTexSelect04, vl::kHandicapLabel, p.x, p.y, white);
  // At most five pips are shown: a handicap of 7 shows five, and 0 shows none.
  const int pips = ps.Handicap > 5 ? 5 : ps.Handicap;
  for (int k = 0; k < pips; ++k) Piece(f, vl::kTexSelect04, vl::kHandicapPip, p.x + vl::HandicapPipOffset(k), p.y, white);
  p = SlotPosition(vl::kElemCorner, slot);
  Piece(f, vl::kTexSelect01, vl::kCornerPiece, p.x, p.y, white, vl::SlotFlip(vl::kElemCorner, slot));
}

void DrawRowHighlight(const Frame& f, int slot, int row, uint32_t white) {
  // row & 3 keeps the element within the four rows starting at kElemRow0. RowHighlightRect still
  // receives the unmasked row.
  const vl::SlotElement e = vl::SlotElement(vl::kElemRow0 + (row & 3));
  vl::Point p = vl::SlotPosition(e, slot);
  Piece(f, vl::kTexStageSam01, vl::RowHighlightRect(row), p.x, p.y, white, vl::SlotFlip(e, slot));
}

// The character ring of the open panel. The step at the end of a scroll is the select input's;
// the ring only shows the turn so far.
void DrawRing(const PlayerSlot& ps, uint32_t white) {
  // Cards 0..n-1 are characters and card n is the random card, so the loop draws n + 1 cards.
  const int n = GetGameState()->SelectableCharaCount;
  const uint32_t anim = g_VersusPanelAnimation;
  const bool scrolling = anim == kRingScrollRight || anim == kRingScrollLeft;
  // The ring turns only while scrolling; at rest every card sits at its resting angle.
  const float turn = scrolling ? vl::RingTurn(g_VersusTimer) : 0.0f;
  const float radius = vl::RingRadius(anim, g_VersusTimer);
  const int choice = ps.CharaChoice;
  Begin3D();
  ::SetRenderState(gfx::kRsZWriteEnable, 0);
  for (int j = 0; j <= n; ++j) {
    float angle = vl::RingCardAngle(j, choice, n, scrolling ? anim : 0, turn);
    // At rest the chosen card is scaled to 0 in the ring because the enlarged copy below stands in
    // for it.
    float scale = (j == choice && !scrolling) ? 0.0f : 1.0f;
    CMatrix world = vl::RingCardWorld(scale, angle, radius);
    vl::Rect card = j == n ? vl::kRandomCard : ArtOfChoice(uint8_t(j)).card;
    DrawBillboard(&world, &card, white, vl::kTexCharaFace01);
  }
  // At rest the chosen card is drawn at 1.4 and its frame at 1.7 on top of it, both at angle 0. A
  // choice at or past n shows the random card.
  if (!scrolling) {
    vl::Rect card = choice >= n ? vl::kRandomCard : ArtOfChoice(uint8_t(choice)).card;
    CMatrix world = vl::RingCardWorld(1.4f, 0.0f, radius);
    DrawBillboard(&world, &card, white, vl::kTexCharaFace01);
    world = vl::RingCardWorld(1.7f, 0.0f, radius);
    DrawBillboard(&world, &vl::kCardFrame, white, vl::kTexCharaFace01);
  }
  ::SetRenderState(gfx::kRsZWriteEnable, 1);
  Begin2D();
}

// Indexes kMusicDigitRects by digit value 0..9; anything from 100 up shows as 99.
void DrawDigits(const Frame& f, unsigned value, float y, uint32_t colour) {
  // One digit at 775, two at 775 and 807; a user file number never needs more.
  if (value >= 100) value = 99;
  // 12 splits into 1 at x 775 and 2 at x 807; 7 draws only at 775.
  if (value >= 10) {
    Piece(f, vl::kTexBgmName, vl::kMusicDigitRects[value / 10], 775, y, colour);
    Piece(f, vl::kTexBgmName, vl::kMusicDigitRects[value % 10], 807, y, colour);
  } else {
    Piece(f, vl::kTexBgmName, vl::kMusicDigitRects[value], 775, y, colour);
  }
}

// Item 0 is the stage, 1 the music, 2 the stock-mode toggle, and the rest are option rows. All
// colours carry alpha a.
void DrawRulesValue(const Frame& f, int item, uint8_t a) {
  const GameState* gs = GetGameState();
  const BattleSetup& r = g_VersusSetup;
  const uint32_t white = vl::White(a);
  switch (item) {
    case 0: {
      uint16_t tex = vl::kTexStageSam01;
      vl::Rect pic = vl::kRandomStagePicture;
      // Any out-of-range index or unknown stage id keeps the random picture on the first sheet.
      if (r.StageChoice < gs->SelectableStageCount && r.StageChoice < sizeof(gs->StageList)) {
        uint8_t id = gs->StageList[r.StageChoice];
        if (id < vl::kStagePictureCount) {
          pic = vl::kStagePictureRects[id];
          // Ids below kStagesOnFirstSheet live on StageSam01, the rest on StageSam02.
          tex = id < vl::kStagesOnFirstSheet ? vl::kTexStageSam01 : vl::kTexStageSam02;
        }
      }
      Piece(f, tex, pic, 495, 112, white);
      Piece(f, vl::kTexSelect06, vl::kRulesArrow, 432, 176, white);
      // Same arrow as the left one, mirrored horizontally, on the right side.
      Piece(f, vl::kTexSelect06, vl::kRulesArrow, 952, 176, white, vl::Flip{1, 0});
      Piece(f, vl::kTexSelect05, vl::kRulesStageBar, 390, 256, white);
      return;
    }
    case 1: {
      const uint8_t choice = r.MusicChoice, builtIn = gs->BuiltinBgmCount;
      // A choice at or past TotalBgmCount is random; below BuiltinBgmCount it is built-in; the
      // ones between are user files.
      if (choice >= gs->TotalBgmCount) {
        // Centred on x 710: a plate 200 wide starts at 610.
        Piece(f, vl::kTexBgmName, vl::kRandomMusicPlate, 710 - Width(vl::kRandomMusicPlate) / 2, 280, white);
      } else if (choice < builtIn) {
        // An index past BgmList gives 0xFF. Any id not below kMusicPlateCount falls back to the
        // random plate.
        uint8_t id = choice < sizeof(gs->BgmList) ? gs->BgmList[choice] : 0xFF;
        vl::Rect plate = id < vl::kMusicPlateCount ? vl::kMusicPlateRects[id] : vl::kRandomMusicPlate;
        Piece(f, vl::kTexBgmName, plate, 710 - Width(plate) / 2, 280, white);
      } else {
        Piece(f, vl::kTexBgmName, vl::kUserMusicPlate, 615, 280, white);
        // User files are numbered from 1: with 20 built-in tracks, choice 20 shows 1 and choice 31
        // shows 12.
        DrawDigits(f, unsigned(choice - builtIn + 1), 280, white);
      }
      Piece(f, vl::kTexSelect06, vl::kRulesArrow, 432, 276, white);
      Piece(f, vl::kTexSelect06, vl::kRulesArrow, 952, 276, white, vl::Flip{1, 0});
      return;
    }
    case 2: {
      // Only the chosen half of the toggle is drawn, in yellow: option 1 when stock mode is on,
      // option 0 when it is off.
      vl::RulesOption o[5];
      vl::RulesOptions(2, o);
      const vl::RulesOption& on = o[r.StockMode ? 1 : 0];
      Piece(f, on.texture, on.src, on.at.x, on.at.y, vl::Yellow(a));
      return;
    }
    default: {
      vl::RulesOption o[5];
      // RulesOptions fills o and returns how many options item has.
      int n = vl::RulesOptions(item, o);
      // Stocks are one-based, so 1 stock highlights option 0. Items 4 to 7 read their own field,
      // and any other item reads AwakeningGain.
      int chosen = item == 3 ? r.Stocks - 1 : item == 4 ? r.PlacedItems : item == 5 ? r.TimeRule
                 : item == 6 ? r.ComputerLevel : item == 7 ? r.MagicRegen : r.AwakeningGain;
      for (int i = 0; i < n; ++i) {
        uint32_t colour = i == chosen ? vl::Yellow(a) : white;
        // With stock mode off, every stock option turns grey, overriding the yellow highlight.
        if (item == 3 && !r.StockMode) colour = vl::Grey(a);
        Piece(f, o[i].texture, o[i].src, o[i].at.x, o[i].at.y, colour);
      }
      return;
    }
  }
}

}  // namespace

// Backdrop first, stretched over the whole screen at the overlay fade, then the two discs in 3D,
// then either the rules screen or the slot boxes.
void DrawVersusSelectScreen() {
  const Frame f = ScreenFrame();
  RECT screen{0, 0, f.w, f.h};
  Begin2D();
  DrawSpriteStretched(&screen, &vl::kBackdrop, vl::White(g_VersusOverlayFade), 0, vl::kTexSelect01);

  // Eye at (0, 1, 0) looking along +z with y up.
  CVector3 eye(0, 1, 0), look(0, 1, 1), up(0, 1, 0);
  SetCameraLookAt(0, 1, &eye, &look, &up, 0);
  GetCurrentCamera()->ApplyView();
  SetPerspective(60, -1.0f, 0.1f, 20000.0f, 0);
  Begin3D();
  ::SetRenderState(gfx::kRsZWriteEnable, 0);
  SetBlendMode(kBlendAlpha);
  // Discs reach at most 160/255 of the fade alpha: fade 255 gives 160, fade 128 gives 80.
  const uint32_t discAlpha = uint32_t(g_VersusOverlayFade) * 160 / 255;
  const uint16_t discTextures[2] = {vl::kTexSelect02, vl::kTexSelect03};
  for (int i = 0; i < 2; ++i) {
    CMatrix scale, turn, at;
    scale.SetScalingUniform(14.0f);
    turn.SetRotationZXY(g_BackdropDiscs[i].angles);
    at.SetTranslation(&g_BackdropDiscs[i].position);
    // The 14x scale, the disc's own rotation and its position combine into one world matrix.
    CMatrix world = scale * turn * at;
    DrawBillboard(&world, &vl::kBackdropDisc, vl::White(uint8_t(discAlpha)), discTextures[i]);
  }
  ::SetRenderState(gfx::kRsZWriteEnable, 1);

  // Substates from kRulesFadeIn onward show the rules screen; earlier substates show the slots.
  if (g_VersusSubState >= kRulesFadeIn)
    DrawVersusRules();
  else
    DrawVersusSlots();
}

void DrawVersusSlots() {
  const Frame f = ScreenFrame();
  const uint32_t white = vl::White(g_VersusSelectFade);
  Begin2D();
  Piece(f, vl::kTexSelect04, vl::kPanelBackground, 30, 92, white);
  Piece(f, vl::kTexSelect04, vl::kHeader, 30, 15, white);

  // The mask goes into the stencil only: faces drawn later show where it is.
  ::SetRenderState(gfx::kRsColorWriteEnable, 0);
  SetStencil(true, gfx::kCmpNotEqual);
  // Drawn fully opaque so every mask pixel passes the NotEqual test and stores 1.
  Piece(f, vl::kTexStencilMask, vl::kStencilMask, 30, 92, 0xFFFFFFFF);
  SetStencil(false, 0);
  ::SetRenderState(gfx::kRsColorWriteEnable, gfx::kWriteRed | gfx::kWriteGreen | gfx::kWriteBlue | gfx::kWriteAlpha);

  // The panel is open only when an item is chosen and the cursor is on a slot. A cursor at or past
  // kVersusSlots means the centre button.
  const bool panelOpen = g_VersusItemChosen != 0 && g_VersusCursor < uint32_t(kVersusSlots);
  for (int slot = 0; slot < kVersusSlots; ++slot) {
    const PlayerSlot& ps = g_VersusSetup.Slots[slot];
    const bool openHere = panelOpen && g_VersusCursor == uint32_t(slot);
    // An empty slot shows only its empty plate, 22 below the badge position. Its open panel can
    // highlight only the type row, which is row 0.
    if (ps.Type == kSlotEmpty) {
      if (openHere && g_VersusRow == kRowType) DrawRowHighlight(f, slot, 0, white);
      vl::Point p = vl::SlotPosition(vl::kElemBadge, slot);
      Piece(f, vl::kTexSelect04, vl::kEmptyPlate, p.x, p.y + 22, white);
      continue;
    }
    DrawOccupiedSlot(f, slot, ps, white);
    // The highlight is drawn after the slot so it lies on top.
    if (openHere) DrawRowHighlight(f, slot, int(g_VersusRow & 3), white);
  }

  // Panel open: the ring is drawn. Cursor on the centre button: the button is lit. Cursor on a
  // slot: that slot gets the cursor frame and the centre button is drawn grey.
  if (panelOpen) {
    DrawRing(g_VersusSetup.Slots[g_VersusCursor], white);
  } else if (g_VersusCursor >= uint32_t(kVersusSlots)) {
    Piece(f, vl::kTexSelect01, vl::kCentreButtonRect, vl::kCentreButton.x, vl::kCentreButton.y, white);
  } else {
    const int slot = int(g_VersusCursor);
    vl::Point p = vl::SlotPosition(vl::kElemCursorFrame, slot);
    Piece(f, vl::kTexStageSam01, vl::kCursorFrame, p.x, p.y, white, vl::SlotFlip(vl::kElemCursorFrame, slot));
    Piece(f, vl::kTexSelect01, vl::kCentreButtonRect, vl::kCentreButton.x, vl::kCentreButton.y,
          vl::Grey(g_VersusSelectFade));
  }
}

void DrawVersusRules() {
  const Frame f = ScreenFrame();
  const uint8_t a = g_VersusSelectFade;
  Begin2D();
  // Only the alpha byte is set (black), at a * 128 / 255: a = 255 gives 128, which is 0x80000000.
  FillRect(nullptr, uint32_t(uint32_t(a) * 128 / 255) << 24);
  // Variant 0 has a single title piece; any other variant draws two.
  if (g_VersusVariant == 0) {
    Piece(f, vl::kTexSelect01, vl::kRulesTitle0, 30, 15, vl::White(a));
  } else {
    Piece(f, vl::kTexSelect01, vl::kRulesTitle1a, 32, 24, vl::White(a));
    Piece(f, vl::kTexSelect01, vl::kRulesTitle1b, 224, 24, vl::White(a));
  }
  for (int item = 0; item < vl::kRulesItemCount; ++item) {
    // Variant 1 shows only items 0, 1 and 10.
    if (g_VersusVariant == 1 && item != 0 && item != 1 && item != 10) continue;
    const vl::RulesItem& it = vl::kRulesItems[item];
    // Whether a label is lit depends on the cursor and on stock mode; unlit labels are drawn grey.
    bool lit = vl::RulesLabelLit(item, int(g_VersusCursor), g_VersusSetup.StockMode != 0);
    Piece(f, vl::RulesLabelTexture(item), it.label, it.labelAt.x, it.labelAt.y, lit ? vl::White(a) : vl::Grey(a));
    DrawRulesValue(f, item, a);
  }
}
