// State 2 of the network scene: the selection of the players' slots and the host's rules,
// with the host's abort confirmation. A joining program edits only its own slot and its own
// music; the host edits its own slot and every empty or computer slot, moves the rules
// cursor and decides when the battle starts.
#include <cstring>

#include "engine/app.h"
#include "engine/geometry.h"
#include "game/fighter/chara_util.h"
#include "game/settings/settings.h"
#include "game/shell/exit_dialog.h"
#include "game/shell/menu_draw.h"
#include "game/versus/net_battle.h"
#include "game/versus/net_scene_internal.h"
#include "game/versus/net_senders.h"
#include "services/input.h"
#include "services/net.h"
#include "services/sound.h"

namespace {

// Buttons are counted from button 1's bit: button 2 is the next bit, and buttons 7 and 8 are the
// seventh and eighth bits.
constexpr InputBits kInputButton2 = kInputButton1 << 1;
constexpr InputBits kInputButton7 = kInputButton1 << 6;
constexpr InputBits kInputButton8 = kInputButton1 << 7;
// The confirm dialog's timeline in ms: it opens at 300, takes input only once past 450, and after
// a choice restarts at 450 and shuts at 600. With 16 ms frames, input starts after ten frames (300
// + 160 = 460), and shutting takes ten more.
constexpr uint32_t kDialogOpenFromMs = 300;
constexpr uint32_t kDialogOpenMs = 450;
constexpr uint32_t kDialogClosedMs = 600;

void PlayMenuSound(uint16_t slot) { PlaySoundVoice(slot, 0, 0, true); }

// Player 0's newly pressed buttons, or 0 when there is no input record.
uint16_t PadPressed() {
  const PlayerInput* in = GetPlayerInput(0);
  return in ? in->pressed : 0;
}

void TurnBackdrop() {
  // 20 per second, with the two discs turning opposite ways.
  const float turn = 20.0f * GetFrameSeconds();
  g_NetBackdropAngles[0] += turn;
  g_NetBackdropAngles[1] -= turn;
}

// The strip length: the selectable characters, but never more than the slot's list holds.
uint8_t OwnCharaListLength() {
  const uint8_t n = GetGameState()->SelectableCharaCount;
  return n < kSlotCharaListSize ? n : kSlotCharaListSize;
}

bool Occupied(const PlayerSlot& s) { return s.Type != kSlotEmpty; }
bool EmptyOrComputer(const PlayerSlot& s) { return s.Type == kSlotEmpty || s.Type == kSlotComputer; }

// A random entry below `count`, or 0 for an empty list.
uint8_t RandomBelow(uint8_t count) { return count ? uint8_t(GameRandom() % count) : 0; }

// The dialog opens on choice 1, the choice that makes UpdateNetConfirm return -1.
void OpenConfirm() {
  g_NetConfirmTimer = kDialogOpenFromMs;
  g_NetConfirmDecided = 0;
  g_NetConfirmChoice = 1;
  g_NetConfirmOpen = 1;
}

// The edited slot's strip scroll: the choice steps by one over 0 .. list length (the random
// card) once the strip has turned one card's spacing, and the slot goes out.
void AdvanceStrip(uint8_t slotIndex) {
  PlayerSlot& s = g_NetRoom.Slots[slotIndex];
  g_NetTimer += GetFrameMs();
  const uint8_t n = OwnCharaListLength();
  // Nothing moves until the ring has turned one card's spacing.
  if (CharaRingTurn(g_NetTimer) < CharaRingSpacing(n)) return;
  // One card past the list is the random card: with n = 5 there are 6 cards, right from 5 gives 0
  // and left from 0 gives 5. A choice out of range counts as the random card.
  const int cards = n + 1;
  int choice = s.CharaChoice < cards ? s.CharaChoice : n;
  choice = g_NetOutsideCamera == kRingScrollRight ? (choice + 1) % cards : (choice + cards - 1) % cards;
  s.CharaChoice = uint8_t(choice);
  // Going idle ends the scroll, and the timer restarts for the next one.
  g_NetOutsideCamera = kPanelIdle;
  g_NetTimer = 0;
  SendSlotSelect(slotIndex);
}

// Left or right on the edited slot's row.
void ChangeRow(uint8_t slotIndex, bool right) {
  PlayerSlot& s = g_NetRoom.Slots[slotIndex];
  switch (g_NetRow) {
    case 0:  // character
      // A press while the ring is still scrolling is dropped. An empty slot becomes a computer as
      // soon as its character moves, and this is sent at once.
      if (g_NetOutsideCamera != kPanelIdle) return;
      g_NetOutsideCamera = right ? kRingScrollRight : kRingScrollLeft;
      g_NetTimer = 0;
      PlayMenuSound(kSoundCursor);
      if (s.Type == kSlotEmpty) {
        s.Type = kSlotComputer;
        SendSlotSelect(slotIndex);
      }
      return;
    case 1: {  // team
      if (s.Type == kSlotEmpty) s.Type = kSlotComputer;
      // StepNetTeam may step twice; one cursor sound plays per step.
      const int steps = StepNetTeam(&g_NetRoom, slotIndex, right);
      for (int i = 0; i < steps; ++i) PlayMenuSound(kSoundCursor);
      SendSlotSelect(slotIndex);
      return;
    }
    case 2: {  // handicap
      uint8_t h = s.Handicap;
      // The handicap stays within 1..5; a press at a bound changes nothing and sends nothing.
      if (right && h < 5) ++h;
      if (!right && h > 1) --h;
      if (h == s.Handicap) return;
      s.Handicap = h;
      PlayMenuSound(kSoundCursor);
      SendSlotSelect(slotIndex);
      return;
    }
    case 3:  // computer or empty
      // Only an empty or computer slot toggles, so a player's slot cannot be emptied here.
      if (!EmptyOrComputer(s)) return;
      s.Type = s.Type == kSlotComputer ? kSlotEmpty : kSlotComputer;
      PlayMenuSound(kSoundCursor);
      SendSlotSelect(slotIndex);
      return;
    default:
      return;
  }
}

// Up or down: the bottom slots' panels are upside down, so up is the next row there.
void MoveRow(uint8_t slotIndex, uint16_t pressed) {
  const PlayerSlot& s = g_NetRoom.Slots[slotIndex];
  if (s.Type == kSlotEmpty) return;
  // Row 3, the computer-or-empty switch, exists only for a computer slot; a player's slot stops at
  // row 2, and an empty slot has no rows to move through.
  const uint32_t last = s.Type == kSlotComputer ? 3 : 2;
  const bool bottom = slotIndex >= 2;
  const bool down = (pressed & kInputDown) != 0, up = (pressed & kInputUp) != 0;
  if (!down && !up) return;
  // Slots 2 and 3 reverse the keys: in slot 3, up gives next = true and moves from row 1 to row 2.
  const bool next = down != bottom;
  // A row past the last one, such as row 3 left over from a slot that is no longer a computer, is
  // first brought back to the last row.
  uint32_t row = g_NetRow > last ? last : g_NetRow;
  if (next && row < last) ++row;
  if (!next && row > 0) --row;
  if (row != g_NetRow) {
    g_NetRow = row;
    PlayMenuSound(kSoundCursor);
  }
}

int SelectInput() {
  const uint16_t pressed = PadPressed();
  // While the confirm dialog is open it takes all input; its -1 sends every program into the fade
  // toward the lobby.
  if (g_NetConfirmOpen) {
    if (UpdateNetConfirm() == -1) AnnounceNetState(1, kNetSelectToLobby);
    return 0;
  }
  if (IsExitDialogOpen()) return UpdateExitDialog() == -1 ? -1 : 0;

  // The host edits the slot under its cursor, a joining program edits its own; an index out of
  // range falls back to slot 0.
  const uint8_t edited = uint8_t(g_NetIsHost ? (g_NetCursor < kNetSlots ? g_NetCursor : 0)
                                             : (g_NetOwnSlot < kNetSlots ? g_NetOwnSlot : 0));
  PlayerSlot& s = g_NetRoom.Slots[edited];
  // A ready slot listens only for the cancel: button 2 or Escape.
  if (s.Ready) {
    if ((pressed & kInputButton2) || IsKeyDown(kKeyEscape)) {
      s.Ready = 0;
      SendSlotSelect(edited);
    }
  } else {
    if (pressed & kInputLeft)
      ChangeRow(edited, false);
    else if (pressed & kInputRight)
      ChangeRow(edited, true);
    MoveRow(edited, pressed);
    if (g_NetOutsideCamera == kRingScrollRight || g_NetOutsideCamera == kRingScrollLeft) {
      AdvanceStrip(edited);
    } else {
      bool chosen = false;
      // Buttons 1-4 pick colour 0-3 and make the slot ready. The lowest button held wins, and an
      // empty slot cannot be readied.
      for (uint8_t b = 0; b < 4 && !chosen; ++b)
        if ((pressed & (kInputButton1 << b)) && Occupied(s)) {
          s.Colour = b;
          s.Ready = 1;
          g_NetTimer = 0;
          PlayMenuSound(kSoundDecide);
          SendSlotSelect(edited);
          chosen = true;
        }
      // Escape opens the exit dialog only when no button readied the slot on this pass.
      if (!chosen && IsKeyDown(kKeyEscape)) OpenExitDialog();
    }
  }
  if (!g_NetIsHost) return 0;

  if (pressed & (kInputButton7 | kInputButton8)) {
    const uint32_t to = NetHostCursorStep(g_NetRoom, g_NetCursor, (pressed & kInputButton8) != 0);
    if (to != g_NetCursor) {
      g_NetCursor = to;
      // Slot 0 starts on row 0 and an empty slot starts on row 3, its computer-or-empty switch;
      // any other slot keeps the current row.
      g_NetRow = to == 0 ? 0 : g_NetRoom.Slots[to].Type == kSlotEmpty ? 3 : g_NetRow;
      g_NetOutsideCamera = kPanelIdle;
      g_NetTimer = 0;
      PlayMenuSound(kSoundCursor);
    }
  }
  // The readiness check runs on every host pass that does not open the dialog: once every occupied
  // slot is ready, all programs go to the rules.
  if (pressed & kInputButton10) {
    OpenConfirm();
  } else if (AllNetSlotsReady(g_NetRoom)) {
    AnnounceNetState(1, kNetSelectToRules);
    g_NetCursor = 0;
  }
  return 0;
}

// ---- rules ----------------------------------------------------------------------------------

// Over 0..last, where last is the random entry; left below 0 goes to it, right past it to 0.
void StepWrapping(uint8_t* value, uint8_t last, bool right) {
  *value = right ? (*value >= last ? 0 : uint8_t(*value + 1)) : (*value == 0 || *value > last ? last : uint8_t(*value - 1));
  // The sound plays even when last is 0 and the value cannot move.
  PlayMenuSound(kSoundCursor);
}

// The value is clamped to low..high; at a bound nothing changes and no sound plays.
void StepBounded(uint8_t* value, uint8_t low, uint8_t high, bool right) {
  uint8_t v = *value;
  if (right && v < high) ++v;
  if (!right && v > low) --v;
  if (v == *value) return;
  *value = v;
  PlayMenuSound(kSoundCursor);
}

void ChangeRule(uint32_t item, bool right) {
  BattleSetup& r = g_NetRoom;
  switch (item) {
    case 0: StepWrapping(&r.StageChoice, r.StageCount, right); break;
    // The music returns before BroadcastRoom, so that choice stays on this program; it is the only
    // item a joining program can reach.
    case 1: StepWrapping(&r.MusicChoice, GetGameState()->TotalBgmCount, right); return;
    case 2:
      r.StockMode = r.StockMode ? 0 : 1;
      PlayMenuSound(kSoundCursor);
      break;
    case 3: StepBounded(&r.Stocks, 1, 5, right); break;
    case 4: StepBounded(&r.PlacedItems, 0, 3, right); break;
    case 5: StepBounded(&r.TimeRule, 0, 4, right); break;
    case 6: StepBounded(&r.ComputerLevel, 0, 4, right); break;
    case 7: StepBounded(&r.MagicRegen, 0, 3, right); break;
    case 8: StepBounded(&r.AwakeningGain, 0, 4, right); break;
    default: return;
  }
  // Every other rule change goes out to the others in the room.
  BroadcastRoom();
}

void StartBattle() {
  // Random cards become real picks before the room goes out, so every program receives the same
  // fighters and stage.
  SettleNetRandomChoices();
  // A Loaded that arrives before the loading state takes the lock counts from here on.
  ClearNetReadyFields();
  BroadcastRoom();
  AnnounceNetState(1, kNetRulesStart);
  PlayMenuSound(kSoundDecide);
  FadeSoundVoice(kSelectMusic, 0, kSoundFadeDown, 0, -10000, 100);
}

int RulesInput() {
  const uint16_t pressed = PadPressed();
  if (g_NetConfirmOpen) {
    if (UpdateNetConfirm() == -1) AnnounceNetState(1, kNetRulesToLobby);
    return 0;
  }
  if (IsExitDialogOpen()) return UpdateExitDialog() == -1 ? -1 : 0;
  BattleSetup& r = g_NetRoom;
  // A joining program's cursor is held on item 1, the music.
  if (!g_NetIsHost) g_NetCursor = 1;
  if (g_NetIsHost) {
    if (pressed & kInputUp) {
      g_NetCursor = RulesCursorUp(g_NetCursor, r.StockMode, 0);
      PlayMenuSound(kSoundCursor);
    } else if (pressed & kInputDown) {
      g_NetCursor = RulesCursorDown(g_NetCursor, r.StockMode, 0);
      PlayMenuSound(kSoundCursor);
    }
  }
  // Items 0-8 are the rules; items 9 and 10 act on button 1, on the host only.
  if (g_NetCursor <= 8) {
    if (pressed & kInputLeft)
      ChangeRule(g_NetCursor, false);
    else if (pressed & kInputRight)
      ChangeRule(g_NetCursor, true);
  }
  if (g_NetIsHost && (pressed & kInputButton1)) {
    if (g_NetCursor == 9) {
      // Item 9 sets these six rules to fixed values and sends the room; the stage, music and
      // placed items keep theirs.
      r.AwakeningGain = 1;
      r.MagicRegen = 1;
      r.TimeRule = 4;
      r.ComputerLevel = 2;
      r.Stocks = 3;
      r.StockMode = 0;
      PlayMenuSound(kSoundDecide);
      BroadcastRoom();
    } else if (g_NetCursor == 10) {
      StartBattle();
      return 0;
    }
  }
  // Button 10 opens the host's confirm dialog; Escape opens the exit dialog on any program.
  if (g_NetIsHost && (pressed & kInputButton10))
    OpenConfirm();
  else if (IsKeyDown(kKeyEscape))
    OpenExitDialog();
  return 0;
}

// Back to the lobby from the selection or the rules, on every program.
void ReturnToLobby() {
  // The room is changed under the game lock, since the receive threads write it too.
  g_NetGameLock.Enter();
  RestoreNetRandomChoices();
  ClearNetReadyFields();
  g_NetGameLock.Leave();
  // Only the host sends the room back out and calls NetListen.
  if (g_NetIsHost) {
    BroadcastRoom();
    NetListen();
  }
  g_NetOutsideCamera = kPanelIdle;
  // SetNetSceneState also zeroes the sub-state, so the lobby starts at kLobbyFadeIn.
  SetNetSceneState(kNetLobby);
}

}  // namespace

// ---- the pure parts ---------------------------------------------------------------------------

int CountOccupied(const BattleSetup& room) {
  int n = 0;
  for (const PlayerSlot& s : room.Slots) n += Occupied(s);
  return n;
}

// Counts the ready occupied slots from slot 0 onward, skipping empty slots and stopping at the
// first occupied slot that is not ready.
int CountReadyFromFirst(const BattleSetup& room) {
  int n = 0;
  for (const PlayerSlot& s : room.Slots) {
    if (!Occupied(s)) continue;
    if (!s.Ready) break;
    ++n;
  }
  return n;
}

bool AllNetSlotsReady(const BattleSetup& room) {
  const int occupied = CountOccupied(room);
  // True only when every occupied slot is ready: with slots 0 and 2 occupied and only slot 0
  // ready, the count is 1 of 2. An empty room gives false.
  return occupied > 0 && CountReadyFromFirst(room) >= occupied;
}

namespace {
// The number of distinct teams among occupied slots; a team number of kVersusTeams or more is not
// counted.
int TeamsOfOccupied(const BattleSetup& room) {
  bool seen[kVersusTeams] = {};
  int n = 0;
  for (const PlayerSlot& s : room.Slots)
    if (Occupied(s) && s.Team < kVersusTeams && !seen[s.Team]) {
      seen[s.Team] = true;
      ++n;
    }
  return n;
}
}  // namespace

int StepNetTeam(BattleSetup* room, int slot, bool right) {
  PlayerSlot& s = room->Slots[slot];
  auto step = [&] { s.Team = uint8_t(right ? (s.Team + 1) % kVersusTeams : (s.Team + kVersusTeams - 1) % kVersusTeams); };
  step();
  // If the step put every occupied slot on one team, one more step is taken without checking
  // again; the return tells the caller how many steps were taken.
  if (TeamsOfOccupied(*room) > 1) return 1;
  step();
  return 2;
}

uint32_t NetHostCursorStep(const BattleSetup& room, uint32_t cursor, bool higher) {
  // A cursor out of range counts as slot 0.
  if (cursor >= uint32_t(kNetSlots)) cursor = 0;
  if (higher) {
    // Up goes to the next empty or computer slot above the cursor; if there is none, the cursor
    // stays.
    for (uint32_t i = cursor + 1; i < uint32_t(kNetSlots); ++i)
      if (EmptyOrComputer(room.Slots[i])) return i;
    return cursor;
  }
  // Down goes to the nearest empty or computer slot below the cursor, no lower than slot 1; if
  // there is none, the result is slot 0. With slot 1 a player and slot 2 a computer, down from 3
  // gives 2 and down from 2 gives 0.
  for (uint32_t i = cursor; i-- > 1;)
    if (EmptyOrComputer(room.Slots[i])) return i;
  return 0;
}

void AnnounceNetState(uint8_t kind, uint8_t value) {
  // The message goes out before the local change; kind 0 sets the state, and any other kind sets
  // the sub-state.
  SendSceneState(kind, value);
  if (kind == 0)
    SetNetSceneState(value);
  else
    SetNetSubState(value);
}

void SettleNetRandomChoices() {
  BattleSetup& r = g_NetRoom;
  for (int i = 0; i < kNetSlots; ++i) {
    PlayerSlot& s = r.Slots[i];
    // A choice of CharaCount or above is the random card. The slot gets a random real pick, and
    // its flag is set so the pick can be redrawn or undone.
    if (!Occupied(s) || s.CharaChoice < s.CharaCount) continue;
    s.CharaChoice = RandomBelow(s.CharaCount);
    g_NetRandomChara[i] = 1;
  }
  // The stage works the same way, with StageCount as its random entry.
  if (r.StageChoice >= r.StageCount) {
    r.StageChoice = RandomBelow(r.StageCount);
    g_NetRandomStage = 1;
  }
}

void RedrawNetRandomChoices() {
  BattleSetup& r = g_NetRoom;
  for (int i = 0; i < kNetSlots; ++i)
    if (g_NetRandomChara[i]) r.Slots[i].CharaChoice = RandomBelow(r.Slots[i].CharaCount);
  if (g_NetRandomStage) r.StageChoice = RandomBelow(r.StageCount);
}

void RestoreNetRandomChoices() {
  BattleSetup& r = g_NetRoom;
  for (int i = 0; i < kNetSlots; ++i)
    if (g_NetRandomChara[i]) {
      // Flagged choices go back to the random card, and the flags are cleared.
      r.Slots[i].CharaChoice = r.Slots[i].CharaCount;
      g_NetRandomChara[i] = 0;
    }
  if (g_NetRandomStage) {
    r.StageChoice = r.StageCount;
    g_NetRandomStage = 0;
  }
}

void ClearNetReadyFields() {
  for (PlayerSlot& s : g_NetRoom.Slots) s.Ready = 0;
}

// ---- the handlers ------------------------------------------------------------------------------

int UpdateNetConfirm() {
  const uint16_t pressed = PadPressed();
  if (!g_NetConfirmDecided) {
    // Before a choice is made, input is ignored until the timer passes 450 ms.
    if (g_NetConfirmTimer <= kDialogOpenMs) {
      g_NetConfirmTimer += GetFrameMs();
      return 0;
    }
    if ((pressed & kInputUp) && g_NetConfirmChoice != 1) {
      g_NetConfirmChoice = 1;
      PlayMenuSound(kSoundCursor);
    } else if ((pressed & kInputDown) && g_NetConfirmChoice != 2) {
      g_NetConfirmChoice = 2;
      PlayMenuSound(kSoundCursor);
    }
    // Button 1 takes the highlighted choice, while button 2 alone forces choice 2; either way the
    // timer restarts at 450 for the closing.
    if (pressed & (kInputButton1 | kInputButton2)) {
      if (!(pressed & kInputButton1)) g_NetConfirmChoice = 2;
      g_NetConfirmDecided = 1;
      g_NetConfirmTimer = kDialogOpenMs;
      PlayMenuSound(kSoundDecide);
    }
    return 0;
  }
  // After a choice, the timer runs to 600 and the dialog shuts; -1 comes back only when choice 1
  // was taken.
  g_NetConfirmTimer += GetFrameMs();
  if (g_NetConfirmTimer < kDialogClosedMs) return 0;
  g_NetConfirmOpen = 0;
  g_NetConfirmDecided = 0;
  return g_NetConfirmChoice == 1 ? -1 : 0;
}

int UpdateNetSelect() {
  // The whole input pass runs under the game lock, since the receive threads write the room too.
  g_NetGameLock.Enter();
  const int result = SelectInput();
  g_NetGameLock.Leave();
  return result;
}

int UpdateNetRules() {
  g_NetGameLock.Enter();
  const int result = RulesInput();
  g_NetGameLock.Leave();
  return result;
}

int NetSelectState() {
  TurnBackdrop();
  switch (GetNetSceneState(1)) {
    case kNetSelectFadeIn:
      // Only the first pass, with the battle fade still 0, starts the music; setting the fade to 1
      // keeps it from starting again.
      if (g_NetBattleFade == 0) {
        FadeSoundVoice(kSelectMusic, 0, kSoundFadeUp, -10000, 0, 500);
        PlayStreamSound(kSelectMusic, 0, kSelectMusicLoopStart);
        g_NetBattleFade = 1;
        g_NetCursor = 0;
      }
      if (FadeInStep(&g_NetMenuFade, &g_NetTimer, 15)) {
        SetNetSubState(kNetSelectInput);
        g_NetRow = 0;
      }
      // The battle fade is raised to the menu fade whenever it is below it.
      if (g_NetBattleFade < g_NetMenuFade) g_NetBattleFade = g_NetMenuFade;
      return 0;
    case kNetSelectInput:
      return UpdateNetSelect();
    case kNetSelectToRules:
      if (FadeOutStep(&g_NetMenuFade, &g_NetTimer, 15)) {
        SetNetSubState(kNetRulesFadeIn);
        g_NetRow = 0;
        // The rules open with the host on item 0 and a joining program on item 1.
        g_NetCursor = g_NetIsHost ? 0 : 1;
      }
      return 0;
    case kNetSelectToLobby:
    case kNetRulesToLobby:
      if (FadeOutStep(&g_NetMenuFade, &g_NetTimer, 15)) ReturnToLobby();
      return 0;
    case kNetRulesFadeIn:
      if (FadeInStep(&g_NetMenuFade, &g_NetTimer, 15)) SetNetSubState(kNetRulesInput);
      return 0;
    case kNetRulesInput:
      return UpdateNetRules();
    case kNetRulesStart: {
      // The exit dialog still takes input during the start fade.
      if (IsExitDialogOpen()) return UpdateExitDialog() == -1 ? -1 : 0;
      const bool done = FadeOutStep(&g_NetMenuFade, &g_NetTimer, 15);
      // The battle fade follows the menu fade down, so the backdrop fades out with the menu.
      g_NetBattleFade = g_NetMenuFade;
      if (done) {
        g_NetCursor = 0;
        SetNetSceneState(kNetLoading);
        StopSound(kSelectMusic);
      }
      return 0;
    }
    // Any other sub-state does nothing.
    default:
      return 0;
  }
}
