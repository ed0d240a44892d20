// State 0 of the network scene: the entry menu (host or join, the address typed digit by
// digit, the address history, the player name, start), the history picker, and the start of
// the transport.
#include <cstdio>
#include <cstring>

#include "engine/app.h"
#include "engine/geometry.h"
#include "game/settings/settings.h"
#include "game/shell/exit_dialog.h"
#include "game/shell/menu_draw.h"
#include "game/shell/scene.h"
#include "game/versus/net_scene.h"
#include "game/versus/net_scene_internal.h"
#include "game/versus/text_input.h"
#include "game/versus/versus_scene.h"
#include "platform/net/net.h"
#include "services/input.h"
#include "services/net.h"
#include "services/sound.h"

namespace {

// Values are ordered on purpose: the menu handlers move by offsets from the input state, so +1
// from kEntryInput is kEntryFadeOut and +2 is kEntryLeave. From kHistoryInput, +1 is kHistoryBack
// and +2 is kHistoryLeave.
enum EntrySubState : uint8_t {
  kEntryFadeIn = 0,
  kEntryInput = 1,
  kEntryFadeOut = 2,  // then the start or the history picker, by the cursor
  kEntryLeave = 3,
  kHistoryFadeIn = 4,
  kHistoryInput = 5,
  kHistoryBack = 6,
  kHistoryLeave = 7,
};

// Rows of the entry menu in screen order, held in g_NetCursor. A host never lands on kItemAddress
// or kItemHistory, because MoveNetEntryCursor skips them.
enum EntryItem : uint32_t { kItemMode = 0, kItemAddress = 1, kItemHistory = 2, kItemName = 3, kItemStart = 4 };

constexpr uint32_t kBlinkPeriodMs = 509;
// The address has twelve digit positions, three per octet: position / 3 picks the octet and
// position % 3 picks the place. Position 7, for example, is the tens digit of the third octet.
constexpr uint32_t kLastDigitPosition = 11;
constexpr uint8_t kKeyLeft = 0xCB;
constexpr uint8_t kKeyRight = 0xCD;
// Key codes of the digits 0-9: the main row, then the keypad.
constexpr uint8_t kRowDigitKeys[10] = {0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A};
constexpr uint8_t kPadDigitKeys[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};

void PlayMenuSound(uint16_t slot) { PlaySoundVoice(slot, 0, 0, true); }

// Both readers give 0 when player 0 has no input record, so callers see no buttons rather than a
// null.
uint16_t PadPressed() {
  const PlayerInput* in = GetPlayerInput(0);
  return in ? in->pressed : 0;
}

uint16_t PadHeld() {
  const PlayerInput* in = GetPlayerInput(0);
  return in ? in->held : 0;
}

// The turn is scaled by frame time, so the two backdrop angles change by 20 per second in opposite
// directions whatever the frame rate.
void TurnBackdrop() {
  const float turn = 20.0f * GetFrameSeconds();
  g_NetBackdropAngles[0] += turn;
  g_NetBackdropAngles[1] -= turn;
}

// The first pass of the scene starts the menu music.
void FadeInMenu(uint8_t next) {
  // The music starts only on the very first entry fade-in, while g_NetBattleFade is still 0.
  // Setting it to 1 stops later frames and the history fade-in from restarting the stream.
  if (g_NetBattleFade == 0 && GetNetSceneState(1) == kEntryFadeIn) {
    FadeSoundVoice(kSelectMusic, 0, kSoundFadeUp, -10000, 0, 500);
    PlayStreamSound(kSelectMusic, 0, kSelectMusicLoopStart);
    g_NetBattleFade = 1;
  }
  // FadeInStep advances g_NetMenuFade with g_NetTimer and reports completion; only then does the
  // sub-state move on to next.
  if (FadeInStep(&g_NetMenuFade, &g_NetTimer, 15)) SetNetSubState(next);
  // g_NetBattleFade is kept at least as high as the menu fade while it rises.
  if (g_NetBattleFade < g_NetMenuFade) g_NetBattleFade = g_NetMenuFade;
}

// The address's digit position moves with the arrow keys or the pad's held left and right.
int HeldArrow() {
  const uint16_t held = PadHeld();
  // When both directions are held, left wins.
  if (IsKeyDown(kKeyLeft) || (held & kInputLeft)) return -1;
  if (IsKeyDown(kKeyRight) || (held & kInputRight)) return 1;
  return 0;
}

// g_NetKeyGuard makes typing edge-triggered: one action per press, and a held key does not repeat.
// The guard clears only on a frame with neither a digit nor an arrow held. A digit takes
// precedence over an arrow held in the same frame.
void TypeAddress() {
  const int digit = HeldAddressDigit();
  const int arrow = HeldArrow();
  if (digit < 0 && arrow == 0) {
    g_NetKeyGuard = 0;
    return;
  }
  if (g_NetKeyGuard) return;
  g_NetKeyGuard = 1;
  if (digit >= 0) {
    // The digit replaces the place under the cursor, and the cursor advances with a sound unless
    // it is already on position 11.
    TypeAddressDigit(g_NetTargetAddress, g_NetRow, digit);
    if (g_NetRow != kLastDigitPosition) {
      PlayMenuSound(kSoundMenuSelect);
      ++g_NetRow;
    }
    return;
  }
  // Arrows move within 0..11 and stop at the ends without a sound; for example, left at position 0
  // does nothing.
  if ((arrow < 0 && g_NetRow > 0) || (arrow > 0 && g_NetRow < kLastDigitPosition)) {
    g_NetRow = uint32_t(int(g_NetRow) + arrow);
    PlayMenuSound(kSoundMenuSelect);
  }
}

}  // namespace

// Splits the chosen octet into hundreds, tens and units, replaces one place and rebuilds the
// value, leaving the octet unchanged when the result exceeds 255. With 168 at position 4 and digit
// 9, places {1,6,8} become {1,9,8}, giving 198. Digit 3 at position 3 would give 368, which is
// refused.
bool TypeAddressDigit(uint8_t octets[4], uint32_t position, int digit) {
  if (position > kLastDigitPosition || digit < 0 || digit > 9) return false;
  int places[3] = {octets[position / 3] / 100, octets[position / 3] / 10 % 10, octets[position / 3] % 10};
  places[position % 3] = digit;
  const int value = places[0] * 100 + places[1] * 10 + places[2];
  if (value > 255) return false;
  octets[position / 3] = uint8_t(value);
  return true;
}

// Up and down wrap between Mode and Start. A host goes straight between Mode and Name, since it
// dials no address. Any cursor past Name, Start included, goes to Name on up and to Mode on down.
uint32_t MoveNetEntryCursor(uint32_t cursor, bool up, bool host) {
  if (up) {
    switch (cursor) {
      case kItemMode: return kItemStart;
      case kItemAddress: return kItemMode;
      case kItemHistory: return kItemAddress;
      case kItemName: return host ? kItemMode : kItemHistory;
      default: return kItemName;
    }
  }
  switch (cursor) {
    case kItemMode: return host ? kItemName : kItemAddress;
    case kItemAddress: return kItemHistory;
    case kItemHistory: return kItemName;
    case kItemName: return kItemStart;
    default: return kItemMode;
  }
}

// Treats the 24 history entries as two columns of 12. Up and down stay inside the cursor's column
// without wrapping (23 down stays 23), and left and right jump to the same row of the other column
// (15 left gives 3). Only a single direction bit matches a case.
uint32_t MoveHistoryCursor(uint32_t cursor, uint16_t direction) {
  const uint32_t top = cursor < 12 ? 0 : 12;
  switch (direction) {
    case kInputUp: return cursor > top ? cursor - 1 : cursor;
    case kInputDown: return cursor < top + 11 ? cursor + 1 : cursor;
    case kInputLeft: return cursor >= 12 ? cursor - 12 : cursor;
    case kInputRight: return cursor < 12 ? cursor + 12 : cursor;
    default: return cursor;
  }
}

// Returns the lowest digit whose main-row or keypad key is down, or -1 when none is.
int HeldAddressDigit() {
  for (int d = 0; d < 10; ++d)
    if (IsKeyDown(kRowDigitKeys[d]) || IsKeyDown(kPadDigitKeys[d])) return d;
  return -1;
}

namespace {

// The host's own row shows the address a joining player would dial: the transport's own
// peer's (the first network address of this machine, or loopback without one).
void ShowOwnAddress() {
  uint32_t ip = 0;
  LockPeers();
  const CPeer* own = GetPeerList()->FindLocal();
  const bool known = own && own->GetAddress() && plat::ParseAddress(own->GetAddress(), &ip);
  UnlockPeers();
  // Without a local peer, or with an address that does not parse, slot 0's address is left as it
  // was.
  if (!known) return;
  const uint8_t* octets = reinterpret_cast<const uint8_t*>(&ip);  // network order: first octet first
  // The room is shared with the message handlers, which also read and write it under
  // g_NetGameLock.
  g_NetGameLock.Enter();
  std::memcpy(g_NetRoom.Slots[0].Address, octets, 4);
  g_NetGameLock.Leave();
}

}  // namespace

// The host first makes slot 0 its own local slot with the player's name and a human count of 1,
// then opens the transport. A joiner formats its typed address and connects to it. Both build a
// transport name of the player name, a dot and a suffix. Success enters the lobby; failure sets
// the connect error.
void StartNetGame() {
  const char* player = GetGameState()->PlayerName;
  char name[kNetMaxHelloText];
  bool started;
  if (g_NetIsHost) {
    std::snprintf(name, sizeof name, "%s.HOSTPLAYER", player);
    g_NetGameLock.Enter();
    g_NetRoom.HumanCount = 1;
    PlayerSlot& own = g_NetRoom.Slots[0];
    own.Type = kNetSlotLocal;
    // The whole name field is zeroed first, so no stale bytes remain after the terminator.
    std::memset(own.Name, 0, sizeof own.Name);
    std::snprintf(own.Name, sizeof own.Name, "%s", player);
    g_NetOwnSlot = 0;
    g_NetGameLock.Leave();
    started = NetHost(name, kNetPort);
    if (started) ShowOwnAddress();
  } else {
    char address[16];
    const uint8_t* a = g_NetTargetAddress;
    std::snprintf(address, sizeof address, "%d.%d.%d.%d", a[0], a[1], a[2], a[3]);
    std::snprintf(name, sizeof name, "%s.%s", player, address);
    started = NetConnect(name, address, kNetPort, true);
  }
  if (started) {
    SetNetSceneState(kNetLobby);
  } else {
    SetNetError(kNetErrorConnect);
  }
}

// Always returns 0. While the exit dialog is open it takes all input, and a result of -1 goes to
// sub + 2, the leave fade.
int UpdateNetEntryMenu() {
  const uint8_t sub = GetNetSceneState(1);
  if (IsExitDialogOpen()) {
    if (UpdateExitDialog() == -1) SetNetSubState(uint8_t(sub + 2));
    return 0;
  }
  // A name being typed keeps the keys until Enter commits it.
  if (GetGameState()->TextInputFlag && g_TextInput.GetTotalLength() > 0) return 0;

  const uint16_t pressed = PadPressed();
  const bool host = g_NetIsHost != 0;
  // Only one of these branches runs per frame, and up/down has priority. Text input is turned on
  // only when the cursor lands on Name, and off on every other row.
  if (pressed & (kInputUp | kInputDown)) {
    g_NetCursor = MoveNetEntryCursor(g_NetCursor, (pressed & kInputUp) != 0, host);
    PlayMenuSound(kSoundMenuSelect);
    EnableTextInput(g_NetCursor == kItemName ? 1 : 0);
  } else if (g_NetCursor == kItemMode && (pressed & (kInputLeft | kInputRight))) {
    // Left chooses host and right chooses join; left wins when both are pressed.
    g_NetIsHost = (pressed & kInputLeft) ? 1 : 0;
    PlayMenuSound(kSoundMenuSelect);
  } else if ((pressed & kInputButton1) && (g_NetCursor == kItemHistory || g_NetCursor == kItemStart)) {
    PlayMenuSound(kSoundMenuDecide);
    SetNetSubState(uint8_t(sub + 1));
  } else if (pressed & kInputCancel) {
    PlayMenuSound(kSoundMenuCancel);
    SetNetSubState(uint8_t(sub + 2));
  } else if (IsKeyDown(kKeyEscape)) {
    OpenExitDialog();
  }
  // Digits are typed only on the Address row, and not on a frame whose press already changed the
  // sub-state.
  if (g_NetCursor == kItemAddress && GetNetSceneState(1) == sub) TypeAddress();
  return 0;
}

// A direction press is handled alone and returns at once, even when the cursor cannot move, so a
// button in the same frame is ignored. Confirm and cancel both go to kHistoryBack; only confirm
// copies the chosen entry into the target address. A cursor of 24 or more reads entry 0.
int UpdateAddressHistoryPicker() {
  const uint8_t sub = GetNetSceneState(1);
  if (IsExitDialogOpen()) {
    if (UpdateExitDialog() == -1) SetNetSubState(uint8_t(sub + 2));
    return 0;
  }
  const uint16_t pressed = PadPressed();
  for (uint16_t d : {kInputUp, kInputDown, kInputLeft, kInputRight}) {
    if (!(pressed & d)) continue;
    const uint32_t to = MoveHistoryCursor(g_NetCursor, d);
    if (to != g_NetCursor) {
      g_NetCursor = to;
      PlayMenuSound(kSoundMenuSelect);
    }
    return 0;
  }
  if (pressed & kInputButton1) {
    const uint8_t* entry = GetGameState()->AddressHistory[g_NetCursor < 24 ? g_NetCursor : 0];
    std::memcpy(g_NetTargetAddress, entry, 4);
    PlayMenuSound(kSoundMenuDecide);
    SetNetSubState(uint8_t(sub + 1));
  } else if (pressed & kInputCancel) {
    PlayMenuSound(kSoundMenuCancel);
    SetNetSubState(uint8_t(sub + 1));
  } else if (IsKeyDown(kKeyEscape)) {
    OpenExitDialog();
  }
  return 0;
}

// Runs one frame of the entry scene and turns the backdrop in every sub-state. It returns -1 only
// when a leave fade has finished, and 0 otherwise.
int NetEntryState() {
  TurnBackdrop();
  switch (GetNetSceneState(1)) {
    case kEntryFadeIn:
      FadeInMenu(kEntryInput);
      return 0;
    case kHistoryFadeIn:
      FadeInMenu(kHistoryInput);
      return 0;
    case kEntryInput:
      // During input, g_NetTimer counts frame milliseconds and wraps after kBlinkPeriodMs. The
      // same timer is passed to the fade steps.
      g_NetTimer += GetFrameMs();
      if (g_NetTimer > kBlinkPeriodMs) g_NetTimer = 0;
      return UpdateNetEntryMenu();
    case kEntryFadeOut:
      // When the fade ends, Start hands over to StartNetGame, which sets the lobby or an error,
      // and History opens the picker. The cursor and digit position are then reset, so the picker
      // starts at entry 0.
      if (FadeOutStep(&g_NetMenuFade, &g_NetTimer, 15)) {
        if (g_NetCursor == kItemStart)
          StartNetGame();
        else if (g_NetCursor == kItemHistory)
          SetNetSubState(kHistoryFadeIn);
        g_NetCursor = 0;
        g_NetRow = 0;
      }
      return 0;
    case kEntryLeave:
    case kHistoryLeave: {
      const bool done = FadeOutStep(&g_NetMenuFade, &g_NetTimer, 15);
      // While leaving, the battle fade follows the menu fade down.
      g_NetBattleFade = g_NetMenuFade;
      return done ? -1 : 0;
    }
    case kHistoryInput:
      return UpdateAddressHistoryPicker();
    case kHistoryBack:
      if (FadeOutStep(&g_NetMenuFade, &g_NetTimer, 15)) {
        // Back from the picker, the digit position starts at 0 again and the cursor returns to the
        // History row.
        g_NetRow = 0;
        SetNetSubState(kEntryFadeIn);
        g_NetCursor = kItemHistory;
      }
      return 0;
    default:
      return 0;
  }
}
