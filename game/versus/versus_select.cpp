// The select screen (four slots in variant 0; player 1 and one computer fighter in variant 1)
// and the rules menu: player 1's input, one handler call per frame, with the Esc dialog on
// top of both.
#include "engine/app.h"
#include "game/settings/settings.h"
#include "game/shell/exit_dialog.h"
#include "game/versus/versus_layout.h"
#include "game/versus/versus_scene.h"
#include "services/input.h"
#include "services/sound.h"

namespace {

constexpr uint8_t kKeyEscape = 0x01;
constexpr InputBits kInputButton2 = kInputButton1 << 1;
constexpr uint32_t kCentreFirst = 4;  // the centre button, remembered by corner: 4 + slot

void PlayMenuSound(uint16_t slot) { PlaySoundVoice(slot, 0, 0, true); }

uint16_t Player1Pressed() {
  const PlayerInput* in = GetPlayerInput(0);
  return in ? in->pressed : 0;
}

// The first direction pressed in the order the screens handle them: left, right, down, up.
uint16_t FirstDirection(uint16_t pressed) {
  for (uint16_t d : {kInputLeft, kInputRight, kInputDown, kInputUp})
    if (pressed & d) return d;
  return 0;
}

bool OccupiedByOthers(const BattleSetup* s, int slot, uint8_t type) {
  for (int i = 0; i < kVersusSlots; ++i)
    if (i != slot && s->Slots[i].Type == type) return true;
  return false;
}

// A slot may be emptied only while more than two slots are occupied and two occupied slots
// on two teams remain afterwards.
bool MayEmpty(const BattleSetup* s, int slot) {
  int occupied = 0, teams = 0, sameTeam = 0;
  bool seen[kVersusTeams] = {};
  for (int i = 0; i < kVersusSlots; ++i) {
    const PlayerSlot& p = s->Slots[i];
    if (p.Type == kSlotEmpty) continue;
    ++occupied;
    if (p.Team < kVersusTeams && !seen[p.Team]) {
      seen[p.Team] = true;
      ++teams;
    }
    if (p.Team == s->Slots[slot].Team) ++sameTeam;
  }
  return occupied > 2 && (teams >= 3 || sameTeam >= 2);
}

// The number of distinct teams among the occupied slots.
int TeamsInPlay(const BattleSetup* s) {
  bool seen[256] = {};
  int n = 0;
  for (const PlayerSlot& p : s->Slots)
    if (p.Type != kSlotEmpty && !seen[p.Team]) {
      seen[p.Team] = true;
      ++n;
    }
  return n;
}

void StepTeam(PlayerSlot* slot, bool right) {
  slot->Team = uint8_t(right ? (slot->Team + 1) % kVersusTeams : (slot->Team + kVersusTeams - 1) % kVersusTeams);
  PlayMenuSound(kSoundCursor);
}

void ClosePanel() {
  g_VersusPanelAnimation = kPanelClosing;
  g_VersusTimer = 0;
  PlayMenuSound(kSoundDecide);
}

uint8_t CharaListLength() {
  uint8_t n = GetGameState()->SelectableCharaCount;
  return n < kSlotCharaListSize ? n : kSlotCharaListSize;
}

// A running scroll of the character ring: the choice steps on the frame its turn reaches one
// card's spacing, over 0 .. list length (the random card), wrapping.
void AdvanceRingScroll(PlayerSlot* slot) {
  g_VersusTimer += GetFrameMs();
  const uint8_t n = CharaListLength();
  if (CharaRingTurn(g_VersusTimer) < CharaRingSpacing(n)) return;
  const int cards = n + 1;
  int choice = slot->CharaChoice < cards ? slot->CharaChoice : n;
  choice = g_VersusPanelAnimation == kRingScrollRight ? (choice + 1) % cards : (choice + cards - 1) % cards;
  slot->CharaChoice = uint8_t(choice);
  g_VersusPanelAnimation = kPanelIdle;
}

void StartRingScroll(bool right) {
  if (g_VersusPanelAnimation != kPanelIdle) return;
  g_VersusPanelAnimation = right ? kRingScrollRight : kRingScrollLeft;
  g_VersusTimer = 0;
  PlayMenuSound(kSoundCursor);
}

void StepHandicap(PlayerSlot* slot, bool right) {
  uint8_t h = slot->Handicap;
  if (right && h < 5) ++h;
  if (!right && h > 1) --h;
  if (h != slot->Handicap) {
    slot->Handicap = h;
    PlayMenuSound(kSoundCursor);
  }
}

// Left or right on the open panel's row.
void ChangeRow(int slotIndex, bool right, uint8_t variant) {
  PlayerSlot* slot = &g_VersusSetup.Slots[slotIndex];
  switch (g_VersusRow) {
    case kRowType: {
      if (variant == 1) return;
      uint8_t t = StepSlotType(&g_VersusSetup, slotIndex, right);
      if (t != slot->Type) {
        slot->Type = t;
        PlayMenuSound(kSoundCursor);
      }
      return;
    }
    case kRowChara:
      StartRingScroll(right);
      return;
    case kRowTeam:
      if (variant == 1) return;
      StepTeam(slot, right);
      if (TeamsInPlay(&g_VersusSetup) == 1) StepTeam(slot, right);
      return;
    case kRowHandicap:
      StepHandicap(slot, right);
      return;
    default:
      return;
  }
}

// Up or down on the open panel: the next or previous row (the bottom slots' panels are
// flipped, so up goes to the next row there); rows past the type need an occupied slot.
void MoveRow(int slotIndex, uint16_t direction, uint8_t variant) {
  uint32_t row = g_VersusRow;
  if (variant == 1) {
    if (direction == kInputUp && row == kRowHandicap) row = kRowChara;
    if (direction == kInputDown && row == kRowChara) row = kRowHandicap;
  } else {
    const bool bottom = slotIndex >= 2;
    const bool next = (direction == kInputDown) != bottom;
    const bool occupied = g_VersusSetup.Slots[slotIndex].Type != kSlotEmpty;
    if (next && row < kRowHandicap && occupied) ++row;
    if (!next && row > kRowType) --row;
  }
  if (row != g_VersusRow) {
    g_VersusRow = row;
    PlayMenuSound(kSoundCursor);
  }
}

void SelectInput(uint8_t variant) {
  const uint16_t pressed = Player1Pressed();
  if (g_VersusPanelAnimation == kPanelOpening || g_VersusPanelAnimation == kPanelClosing) {
    g_VersusTimer += GetFrameMs();
    if (g_VersusTimer >= kPanelAnimMs) {
      if (g_VersusPanelAnimation == kPanelClosing) {
        g_VersusItemChosen = 0;
        g_VersusRow = 0;
      }
      g_VersusPanelAnimation = kPanelIdle;
      g_VersusTimer = 0;
    }
    return;
  }

  if (!g_VersusItemChosen) {
    const uint16_t d = FirstDirection(pressed & (kInputLeft | kInputRight | kInputUp | kInputDown));
    if (d) {
      uint32_t c = VersusSelectCursorMove(g_VersusCursor, d, variant);
      if (c != g_VersusCursor) {
        g_VersusCursor = c;
        PlayMenuSound(kSoundCursor);
      }
    }
    if ((pressed & kInputButton10) || ((pressed & kInputButton1) && g_VersusCursor >= kCentreFirst)) {
      ++g_VersusSubState;
      PlayMenuSound(kSoundDecide);
    } else if (pressed & kInputButton1) {
      g_VersusItemChosen = 1;
      g_VersusRow = variant == 1 ? kRowChara : kRowType;
      g_VersusTimer = 0;
      g_VersusPanelAnimation = kPanelOpening;
      PlayMenuSound(kSoundDecide);
    } else if (pressed & kInputButton2) {
      g_VersusSubState += 2;
    }
    return;
  }

  const int slotIndex = int(g_VersusCursor < uint32_t(kVersusSlots) ? g_VersusCursor : 0);
  PlayerSlot* slot = &g_VersusSetup.Slots[slotIndex];
  if (pressed & kInputLeft)
    ChangeRow(slotIndex, false, variant);
  else if (pressed & kInputRight)
    ChangeRow(slotIndex, true, variant);
  if (pressed & kInputDown)
    MoveRow(slotIndex, kInputDown, variant);
  else if (pressed & kInputUp)
    MoveRow(slotIndex, kInputUp, variant);

  if (g_VersusPanelAnimation == kRingScrollRight || g_VersusPanelAnimation == kRingScrollLeft) {
    AdvanceRingScroll(slot);
    return;
  }
  for (uint8_t b = 0; b < 4; ++b)
    if (pressed & (kInputButton1 << b)) {
      slot->Colour = b;
      SlotTally tally;
      g_VersusSetup.HumanCount = TallyVersusSlots(&tally)->HumanCount;
      ClosePanel();
      return;
    }
}

// The Esc dialog runs instead of the screen's input while it is open; its quit choice leaves
// by `leaveStep` sub-states. Esc opens it when the screen's own input did not move on.
int RunWithExitDialog(void (*input)(), uint8_t leaveStep) {
  if (IsExitDialogOpen()) {
    if (UpdateExitDialog() == -1) g_VersusSubState = uint8_t(g_VersusSubState + leaveStep);
    return 0;
  }
  const uint8_t before = g_VersusSubState;
  input();
  if (g_VersusSubState == before && IsKeyDown(kKeyEscape)) OpenExitDialog();
  return 0;
}

// ---- rules ----------------------------------------------------------------------------------

void StepWrapping(uint8_t* value, uint8_t last, bool right) {
  *value = right ? (*value >= last ? 0 : uint8_t(*value + 1)) : (*value == 0 || *value > last ? last : uint8_t(*value - 1));
  PlayMenuSound(kSoundCursor);
}

void StepBounded(uint8_t* value, uint8_t low, uint8_t high, bool right) {
  uint8_t v = *value;
  if (right && v < high) ++v;
  if (!right && v > low) --v;
  if (v != *value) {
    *value = v;
    PlayMenuSound(kSoundCursor);
  }
}

void ChangeRule(uint32_t item, bool right) {
  BattleSetup& s = g_VersusSetup;
  const GameState* gs = GetGameState();
  switch (item) {
    case 0: StepWrapping(&s.StageChoice, gs->SelectableStageCount, right); return;
    case 1: StepWrapping(&s.MusicChoice, gs->TotalBgmCount, right); return;
    case 2:
      s.StockMode = s.StockMode ? 0 : 1;
      PlayMenuSound(kSoundCursor);
      return;
    case 3: StepBounded(&s.Stocks, 1, 5, right); return;
    case 4: StepBounded(&s.PlacedItems, 0, 3, right); return;
    case 5: StepBounded(&s.TimeRule, 0, 4, right); return;
    case 6: StepBounded(&s.ComputerLevel, 0, 4, right); return;
    case 7: StepBounded(&s.MagicRegen, 0, 3, right); return;
    case 8: StepBounded(&s.AwakeningGain, 0, 4, right); return;
    default: return;
  }
}

void RulesInput() {
  const uint16_t pressed = Player1Pressed();
  BattleSetup& s = g_VersusSetup;
  if (pressed & kInputUp) {
    g_VersusCursor = RulesCursorUp(g_VersusCursor, s.StockMode, s.Variant);
    PlayMenuSound(kSoundCursor);
  } else if (pressed & kInputDown) {
    g_VersusCursor = RulesCursorDown(g_VersusCursor, s.StockMode, s.Variant);
    PlayMenuSound(kSoundCursor);
  }
  if (g_VersusCursor <= 8) {
    if (pressed & kInputLeft)
      ChangeRule(g_VersusCursor, false);
    else if (pressed & kInputRight)
      ChangeRule(g_VersusCursor, true);
  }
  if (pressed & kInputButton1) {
    if (g_VersusCursor == 9) {
      s.MagicRegen = 1;
      s.AwakeningGain = 1;
      s.TimeRule = 4;
      s.ComputerLevel = 2;
      s.Stocks = 3;
      s.StockMode = 0;
      PlayMenuSound(kSoundDecide);
    } else if (g_VersusCursor == 10) {
      ++g_VersusSubState;
      PlayMenuSound(kSoundDecide);
      FadeSoundVoice(kSelectMusic, 0, kSoundFadeDown, 0, -10000, 100);
      return;
    }
  }
  if (pressed & kInputButton2) {
    g_VersusSubState += 2;
    PlayMenuSound(kSoundCancel);
  }
}

void VersusSelectInput() { SelectInput(0); }
void PracticeSelectInput() { SelectInput(1); }

}  // namespace

// ---- the arithmetic -------------------------------------------------------------------------

uint32_t VersusSelectCursorMove(uint32_t cursor, uint16_t direction, uint8_t variant) {
  // Per cursor 0..7: left, right, up, down; -1 = no move.
  static const int8_t kMoves[8][4] = {
      {-1, 4, -1, 4}, {5, -1, -1, 5}, {-1, 6, 6, -1}, {7, -1, 7, -1},
      {0, 1, 0, 2},   {0, 1, 1, 3},   {2, 3, 0, 2},   {2, 3, 1, 3},
  };
  if (cursor >= 8) return cursor;
  int column = direction == kInputLeft ? 0 : direction == kInputRight ? 1 : direction == kInputUp ? 2
                                                                          : direction == kInputDown ? 3 : -1;
  if (column < 0) return cursor;
  if (variant == 1) {
    // Practice: slot 0, slot 1 and the centre between them only.
    if (cursor != 0 && cursor != 1 && cursor != 4 && cursor != 5) return cursor;
    if (column == 2) return cursor == 4 ? 0 : cursor == 5 ? 1 : cursor;
    if (column == 3) return cursor == 0 ? 4 : cursor == 1 ? 5 : cursor;
  }
  int to = kMoves[cursor][column];
  return to < 0 ? cursor : uint32_t(to);
}

uint8_t StepSlotType(const BattleSetup* s, int slot, bool right) {
  const uint8_t current = s->Slots[slot].Type;
  const bool p1Free = !OccupiedByOthers(s, slot, kSlotPlayer1);
  const bool p2Free = !OccupiedByOthers(s, slot, kSlotPlayer2);
  const bool mayEmpty = MayEmpty(s, slot);
  switch (current) {
    case kSlotEmpty:
      if (!right) return kSlotComputer;
      return p1Free ? kSlotPlayer1 : p2Free ? kSlotPlayer2 : kSlotComputer;
    case kSlotPlayer1:
      if (right) return p2Free ? kSlotPlayer2 : kSlotComputer;
      // Player 1 as the only human hands over to player 2 rather than leave no human.
      if (p2Free) return kSlotPlayer2;
      return mayEmpty ? kSlotEmpty : kSlotComputer;
    case kSlotPlayer2:
      if (right) return p1Free ? kSlotPlayer1 : kSlotComputer;
      if (p1Free) return kSlotPlayer1;
      return mayEmpty ? kSlotEmpty : kSlotComputer;
    case kSlotComputer:
      if (right) {
        if (mayEmpty) return kSlotEmpty;
        if (p1Free) return kSlotPlayer1;
        if (p2Free) return kSlotPlayer2;
        return current;
      }
      if (p2Free) return kSlotPlayer2;
      if (p1Free) return kSlotPlayer1;
      if (mayEmpty) return kSlotEmpty;
      return current;
    default:
      return current;
  }
}

uint32_t RulesCursorUp(uint32_t cursor, uint8_t stockMode, uint8_t variant) {
  if (cursor == 0) return 10;
  if (cursor == 4) return stockMode ? 3 : 2;
  if (cursor == 10) return variant == 1 ? 1 : 9;
  return cursor - 1;
}

uint32_t RulesCursorDown(uint32_t cursor, uint8_t stockMode, uint8_t variant) {
  if (cursor == 10) return 0;
  if (cursor == 2) return stockMode ? 3 : 4;
  if (cursor == 1) return variant == 1 ? 10 : 2;
  return cursor + 1;
}

// Whole 17 ms steps, as the ring is drawn, so the choice steps on the frame the drawn ring
// reaches the spacing whatever the list length.
float CharaRingTurn(uint32_t timerMs) { return versus_layout::RingTurn(timerMs); }
float CharaRingSpacing(uint8_t listLength) { return 360.0f / float(listLength + 1); }

// ---- the handlers -----------------------------------------------------------------------------

int UpdateVersusSelect() { return RunWithExitDialog(VersusSelectInput, 2); }
int UpdatePracticeSelect() { return RunWithExitDialog(PracticeSelectInput, 2); }
int UpdateVersusRules() { return RunWithExitDialog(RulesInput, 3); }
