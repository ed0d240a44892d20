// The menu over a paused battle (state 3) and after the result (state 4): the item list, the
// yes/no confirmation and the computer-level choice, on one millisecond timeline (list open at
// 150, folded at 300, box open at 450, folded at 600), and the outcomes after a fade to black.
#include "engine/app.h"
#include "engine/geometry.h"
#include "game/battle/computer_chara.h"
#include "game/shell/startup.h"
#include "game/versus/versus_scene.h"
#include "services/input.h"
#include "services/sound.h"

namespace {

// Button 2 is the input bit just above button 1.
constexpr InputBits kInputButton2 = kInputButton1 << 1;

void PlayMenuSound(uint16_t slot) { PlaySoundVoice(slot, 0, 0, true); }

uint8_t ItemUnderCursor() {
  const uint8_t* items;
  int n = GetVersusMenuItems(g_VersusState, g_VersusVariant, &items);
  // A cursor past the current list falls back to kMenuResume.
  return g_VersusCursor < uint32_t(n) ? items[g_VersusCursor] : uint8_t(kMenuResume);
}

// Clearing the timer and the chosen flag reopens the item list from the start of its timeline,
// with the cursor kept.
void BackToList() {
  g_VersusTimer = 0;
  g_VersusRow = 0;
  g_VersusItemChosen = 0;
  g_VersusChoiceMade = 0;
}

// Every computer fighter plays at the chosen level from now on, and the rules keep it.
void ApplyComputerLevel(uint8_t level) {
  BattleSetup& s = g_VersusSetup;
  for (int i = 0; i < kVersusSlots; ++i) {
    if (!g_VersusCharas[i] || s.Slots[i].Type != kSlotComputer) continue;
    static_cast<CComputerChara*>(g_VersusCharas[i])
        ->SetLevelAndHandicap(level, s.Variant, s.Slots[i].Handicap, s.MagicRegen, s.AwakeningGain);
  }
  s.ComputerLevel = level;
}

// The confirmed item, once the screen is black.
int CarryOut(uint8_t item) {
  switch (item) {
    case kMenuRetry:
      ClearVersusBattle();
      g_VersusState = kVersusLoading;
      return 0;
    case kMenuBackToSelect:
      ClearVersusBattle();
      ResetBattleResources();
      g_VersusState = kVersusSelect;
      return 0;
    case kMenuRematch:
      ClearVersusBattle();
      ResetBattleResources();
      g_VersusState = kVersusLoading;
      return 0;
    case kMenuLeave:
      return -1;
    default:
      return 0;
  }
}

}  // namespace

// Returns true only once a chosen answer's box has finished folding; rows count from 1.
bool UpdateVersusConfirm() {
  const PlayerInput* in = GetPlayerInput(g_VersusMenuOwner);
  const uint16_t pressed = in ? in->pressed : 0;
  const bool levelChoice = ItemUnderCursor() == kMenuComputerLevel;
  if (g_VersusChoiceMade) {
    g_VersusTimer += GetFrameMs();
    // After a choice the timer runs on from kConfirmOpenMs until kConfirmCloseMs.
    return g_VersusTimer >= kConfirmCloseMs;
  }
  if (g_VersusTimer <= kConfirmOpenMs) {
    g_VersusTimer += GetFrameMs();
    return false;
  }
  // Level rows 1 to 6 stand for levels 0 to 5 (row minus one); yes/no uses row 1 for yes and row 2
  // for no.
  const uint32_t last = levelChoice ? 6 : 2;
  if (pressed & kInputUp) {
    if (g_VersusRow > 1) {
      --g_VersusRow;
      PlayMenuSound(kSoundCursor);
    }
  } else if (pressed & kInputDown) {
    if (g_VersusRow < last) {
      ++g_VersusRow;
      PlayMenuSound(kSoundCursor);
    }
  }
  // Button 2 answers a question with no, but takes the highlighted level as it stands.
  if (pressed & (kInputButton1 | kInputButton2)) {
    // Example: on a yes/no box with row 1 highlighted, button 2 alone sets row 2, so it counts as
    // no.
    if (!(pressed & kInputButton1) && !levelChoice) g_VersusRow = 2;
    g_VersusTimer = kConfirmOpenMs;
    g_VersusChoiceMade = 1;
    PlayMenuSound(kSoundDecide);
  }
  return false;
}

int UpdateVersusMenu() {
  const PlayerInput* in = GetPlayerInput(g_VersusMenuOwner);
  const uint16_t pressed = in ? in->pressed : 0;
  const uint32_t ms = GetFrameMs();

  // A nonzero sub-state means a yes was confirmed; the choice is carried out only after the fade
  // to black completes.
  if (g_VersusSubState != 0 && FadeInStep(&g_VersusOverlayFade, &g_VersusTimer, 15))
    return CarryOut(ItemUnderCursor());

  const uint8_t* items;
  const int n = GetVersusMenuItems(g_VersusState, g_VersusVariant, &items);
  if (!g_VersusItemChosen) {
    if (g_VersusTimer <= kMenuOpenMs) {
      g_VersusTimer += ms;
      return 0;
    }
    if (pressed & kInputUp) {
      if (g_VersusCursor > 0) {
        --g_VersusCursor;
        PlayMenuSound(kSoundCursor);
      }
    } else if (pressed & kInputDown) {
      if (g_VersusCursor + 1 < uint32_t(n)) {
        ++g_VersusCursor;
        PlayMenuSound(kSoundCursor);
      }
    }
    // Button 10 puts the cursor on the first item and takes it, which in both battle lists is
    // kMenuResume.
    if (pressed & kInputButton10) {
      g_VersusCursor = 0;
      g_VersusTimer = kMenuOpenMs;
      g_VersusItemChosen = 1;
      PlayMenuSound(kSoundCancel);
    } else if (pressed & kInputButton1) {
      g_VersusTimer = kMenuOpenMs;
      g_VersusItemChosen = 1;
      PlayMenuSound(kSoundDecide);
    }
    return 0;
  }

  const uint8_t item = ItemUnderCursor();
  // The list folds while the timer runs from kMenuOpenMs to kMenuCloseMs; only then does the
  // chosen item act.
  if (g_VersusTimer < kMenuCloseMs) {
    g_VersusTimer += ms;
    if (g_VersusTimer < kMenuCloseMs) return 0;
    if (item == kMenuResume) {
      g_VersusMenuOpen = 0;
      g_VersusTimer = 0;
      g_VersusItemChosen = 0;
      ResumeAllSounds();
    } else if (item == kMenuComputerLevel) {
      // The level box opens on the current level's row, e.g. level 2 highlights row 3.
      g_VersusRow = uint32_t(g_VersusSetup.ComputerLevel) + 1;
    } else {
      g_VersusRow = 1;
    }
    return 0;
  }

  if (!UpdateVersusConfirm()) return 0;
  // The level item applies its row and returns to the list; any other item proceeds only on row 1
  // (yes).
  if (item == kMenuComputerLevel) {
    ApplyComputerLevel(uint8_t(g_VersusRow - 1));
    BackToList();
  } else if (g_VersusRow == 1) {
    g_VersusSubState = 1;
  } else {
    BackToList();
  }
  return 0;
}
