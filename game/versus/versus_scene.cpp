// The offline versus scene's globals, shared tables, task callbacks and the battle's end
// tests. The state handlers live in versus_load.cpp (loading, intro), versus_battle.cpp
// (battle, result) and versus_select.cpp / versus_menu.cpp (the input of select, rules and
// menus).
#include "game/versus/versus_scene.h"

#include "engine/app.h"
#include "engine/effect.h"
#include "engine/geometry.h"
#include "engine/pack.h"
#include "engine/task.h"
#include "engine/texture_slots.h"
#include "game/battle/shot.h"
#include "game/battle/stage.h"
#include "game/shell/options.h"
#include "game/shell/scene.h"
#include "game/shell/startup.h"
#include "services/input.h"
#include "services/sound.h"

CChara* g_VersusCharas[kVersusSlots];
uint8_t g_VersusState;
uint8_t g_VersusSubState;
uint8_t g_VersusOverlayFade;
uint8_t g_VersusSelectFade;
uint32_t g_VersusCursor;
uint32_t g_VersusRow;
uint32_t g_VersusItemChosen;
uint32_t g_VersusChoiceMade;
BattleSetup g_VersusSetup;
// A reference into the setup, so assigning g_VersusSetup or its Variant changes this value too.
uint8_t& g_VersusVariant = g_VersusSetup.Variant;
uint32_t g_VersusPanelAnimation;
CStage* g_VersusStage;
float g_VersusTimeLeft;
uint32_t g_VersusMenuOpen;
uint8_t g_VersusMenuOwner;
uint32_t g_VersusTimer;
CameraRig g_VersusCameras[2];
uint8_t g_VersusWinner = kNoWinner;

namespace {

CameraKey MakeKey(float distance, float pitch, float yaw, float x, float y, float z, int32_t upFollows, float time) {
  CameraKey k;
  k.Distance = distance;
  k.Pitch = pitch;
  k.Yaw = yaw;
  k.Offset = CVector3(x, y, z);
  k.UpFollows = upFollows;
  k.Time = time;
  return k;
}

}  // namespace

const CameraKey g_IntroCameraKeys[kIntroCameraKeyCount] = {
    MakeKey(14.0f, -30.0f, 35.0f, 1.0f, 3.0f, 0.5f, 0, 0.0f),
    MakeKey(12.0f, 20.0f, -62.0f, -0.2f, 3.5f, -1.5f, 0, 1.43f),
    MakeKey(21.9f, 8.0f, -175.0f, 0.2f, 4.8f, -14.2f, 0, 2.6f),
    MakeKey(21.9f, 8.0f, -175.0f, 0.2f, 4.8f, -14.2f, 0, 4.5f),
};

// Loop start in seconds for each music id; ids of 16 and above loop from 0.
const float kBattleBgmLoopStarts[16] = {0.0f,   0.0f,   0.0f,   28.42f, 18.529f, 16.375f, 23.333f, 10.774f,
                                        17.327f, 18.346f, 21.167f, 15.223f, 38.228f, 7.59f, 15.46f, 17.078f};

float BattleBgmLoopStart(uint8_t musicId) { return musicId < 16 ? kBattleBgmLoopStarts[musicId] : 0.0f; }

namespace {
const uint8_t kBattleItems0[] = {kMenuResume, kMenuRematch, kMenuBackToSelect, kMenuLeave};
const uint8_t kBattleItems1[] = {kMenuResume, kMenuRetry, kMenuComputerLevel, kMenuBackToSelect, kMenuLeave};
const uint8_t kResultItems[] = {kMenuRematch, kMenuBackToSelect, kMenuLeave};
}  // namespace

// The result state always gets the result list; otherwise variant 1 gets the list with Retry and
// the computer level, and any other variant the short one. The count is the array's size in bytes,
// which equals its entry count since entries are uint8_t.
int GetVersusMenuItems(uint8_t state, uint8_t variant, const uint8_t** items) {
  if (state == kVersusResult) {
    *items = kResultItems;
    return int(sizeof kResultItems);
  }
  if (variant == 1) {
    *items = kBattleItems1;
    return int(sizeof kBattleItems1);
  }
  *items = kBattleItems0;
  return int(sizeof kBattleItems0);
}

// ---- the scene's start, update and end ------------------------------------------------------

namespace {

// Texture slots of the select, rules and battle screens.
struct SceneTexture {
  uint16_t slot;
  const char* name;
};
// Loaded from the game-data pack when the scene starts and released in ReleaseVersusScene.
const SceneTexture kSceneTextures[] = {
    {3, "Texture\\Battle\\Select_04.dds"},     {4, "Texture\\Battle\\Select_05.dds"},
    {5, "Texture\\Battle\\Select_06.dds"},     {7, "Texture\\Battle\\StencilMask_01.dds"},
    {12, "Texture\\Battle\\CharaFace_01.dds"}, {13, "Texture\\Battle\\CharaFace_02.dds"},
    {14, "Texture\\Battle\\StageSam_01.dds"},  {15, "Texture\\Battle\\StageSam_02.dds"},
    {16, "Texture\\Battle\\BgmName_01.dds"},
};

void ResetMenuValues() {
  g_VersusMenuOpen = 0;
  g_VersusTimer = 0;
  g_VersusCursor = 0;
  g_VersusRow = 0;
  g_VersusItemChosen = 0;
  g_VersusChoiceMade = 0;
}

}  // namespace

// Indexed by g_VersusState, so the order must follow the state values: select, loading, intro,
// battle, result.
const VersusStateHandler g_VersusStateTable[kVersusStateCount] = {
    VersusSelectState, VersusLoadingState, VersusIntroState, VersusBattleState, VersusResultState,
};
static_assert(sizeof g_VersusStateTable / sizeof g_VersusStateTable[0] == kVersusStateCount, "one handler per state");

void InitVersusScene(uint8_t variant) {
  g_VersusState = kVersusSelect;
  g_VersusSubState = 0;
  g_VersusCameras[0] = CameraRig{};
  g_VersusCameras[1] = CameraRig{};
  g_VersusTimeLeft = 0;
  g_VersusPanelAnimation = kPanelIdle;
  // Null fighters and stage make ClearVersusBattle skip them when nothing was loaded yet.
  for (CChara*& c : g_VersusCharas) c = nullptr;
  g_VersusStage = nullptr;
  ResetMenuValues();
  g_VersusOverlayFade = 0;
  g_VersusSelectFade = 0;
  g_VersusMenuOwner = 0;
  g_VersusWinner = kNoWinner;

  g_VersusSetup = BattleSetup{};
  BattleSetup& s = g_VersusSetup;
  // The default setup is player 1 in slot 0 against a computer in slot 1, each slot on its own
  // team with handicap 5; TimeRule 4 means no time limit.
  s.HumanCount = 1;
  s.Slots[0].Type = kSlotPlayer1;
  s.Slots[1].Type = kSlotComputer;
  for (int i = 0; i < kVersusSlots; ++i) {
    s.Slots[i].Team = uint8_t(i);
    s.Slots[i].Handicap = 5;
  }
  s.PlacedItems = 0;
  s.TimeRule = 4;
  s.Variant = variant;
  s.StockMode = 0;
  if (variant == 0) {
    s.ComputerLevel = 2;
    s.MagicRegen = 1;
    s.AwakeningGain = 1;
    s.Stocks = 3;
  } else {
    s.ComputerLevel = 5;
    s.MagicRegen = 4;
    s.AwakeningGain = 4;
    s.Stocks = 0;
  }

  CPackFile* packs = GetPackFiles();
  for (const SceneTexture& t : kSceneTextures) LoadTextureFromPack(&packs[kPackGameData], t.name, t.slot);
  // Registers the scene's update, release and draw callbacks as one task.
  AddTask(1, UpdateVersusScene, ReleaseVersusScene, DrawVersusScene);
}

int UpdateVersusScene(TaskNode* node) {
  UpdateInput();
  // An out-of-range state does nothing; only a handler's -1 ends the scene.
  if (g_VersusState >= kVersusStateCount || g_VersusStateTable[g_VersusState]() != -1) return 0;
  // The destroy callback runs at the start of the next pass, before the title's first update
  // loads what the title shows, so the battle's release cannot take the title's resources.
  node->state = kTaskRemove;
  ChangeScene(kSceneTitle);
  return 0;
}

int ReleaseVersusScene(TaskNode*) {
  // The battle is cleared before the shared textures go, so the release works from any state.
  ClearVersusBattle();
  ResetBattleResources();
  for (const SceneTexture& t : kSceneTextures) ReleaseTexture(t.slot);
  return 0;
}

void ClearVersusBattle() {
  // Sounds, shots and effects go before the fighters are deleted, and each slot's listener is
  // detached before its fighter is destroyed.
  StopAllSounds(true);
  ClearShots();
  DestroyAllEffects();
  for (int i = 0; i < kVersusSlots; ++i) {
    CChara* c = g_VersusCharas[i];
    if (!c) continue;
    SetListenerPosition(nullptr, uint8_t(i));
    c->Destroy();
    delete c;
    g_VersusCharas[i] = nullptr;
  }
  // The stage releases its resources, then both the scene's pointer and the engine's current stage
  // are cleared.
  if (g_VersusStage) g_VersusStage->ReleaseResources();
  g_VersusStage = nullptr;
  SetCurrentStage(nullptr);
  g_VersusTimeLeft = 0;
  ResetMenuValues();
  g_VersusSubState = 0;
  g_VersusOverlayFade = 0;
}

// ---- tally and the round's end ------------------------------------------------------------

SlotTally* TallyVersusSlots(SlotTally* tally) {
  *tally = SlotTally{};
  // Every slot not empty counts as occupied, computers included; HumanCount counts only the two
  // player types.
  for (const PlayerSlot& slot : g_VersusSetup.Slots) {
    if (slot.Type == kSlotEmpty) continue;
    ++tally->OccupiedCount;
    if (slot.Type == kSlotPlayer1) tally->Player1Present = 1;
    if (slot.Type == kSlotPlayer2) tally->Player2Present = 1;
    if (slot.Type == kSlotPlayer1 || slot.Type == kSlotPlayer2) ++tally->HumanCount;
    // Teams come from the select screen's 0..3; a stray value counts nowhere.
    if (slot.Team < kVersusTeams && tally->TeamMembers[slot.Team]++ == 0) ++tally->TeamCount;
  }
  return tally;
}

namespace {

constexpr uint8_t kCharaOut = 16;  // the fighter's action state: knocked out of the round

bool IsTeamAlive(uint8_t team) {
  const BattleSetup& s = g_VersusSetup;
  // In stock mode a team lives while it has members and stocks left; the fighters' life is not
  // consulted.
  if (s.StockMode) return s.TeamMembers[team] > 0 && s.TeamStocks[team] > 0;
  for (int i = 0; i < kVersusSlots; ++i) {
    CChara* c = g_VersusCharas[i];
    if (!c || s.Slots[i].Type == kSlotEmpty || c->GetTeam() != team) continue;
    // Without stocks, one fighter with life left that is not knocked out keeps the team alive.
    if (c->Status.Life > 0 && c->Status.ActionState != kCharaOut) return true;
  }
  return false;
}

// When several teams live, *last ends as the highest-numbered one; with none it keeps its value.
int CountAliveTeams(uint8_t* last) {
  int n = 0;
  for (uint8_t t = 0; t < kVersusTeams; ++t)
    if (IsTeamAlive(t)) {
      ++n;
      *last = t;
    }
  return n;
}

}  // namespace

bool IsVersusRoundOver() {
  uint8_t last = kNoWinner;
  // The round ends with one or no live team, or when the time has run out.
  return CountAliveTeams(&last) <= 1 || g_VersusTimeLeft <= 0;
}

uint8_t GetVersusWinner() {
  uint8_t last = kNoWinner;
  // Example in stock mode at time-out: live teams 0 and 2 with 3 and 1 stocks give team 0; with 2
  // and 2 stocks the tie gives kNoWinner.
  int alive = CountAliveTeams(&last);
  if (alive == 0) return kNoWinner;
  if (alive == 1) return last;
  // Without stock mode, several live teams at time-out give no winner.
  if (!g_VersusSetup.StockMode) return kNoWinner;
  uint8_t best = kNoWinner;
  int most = -1;
  bool tie = false;
  for (uint8_t t = 0; t < kVersusTeams; ++t) {
    if (!IsTeamAlive(t)) continue;
    int stocks = g_VersusSetup.TeamStocks[t];
    if (stocks > most) {
      most = stocks;
      best = t;
      tie = false;
    } else if (stocks == most) {
      tie = true;
    }
  }
  return tie ? kNoWinner : best;
}

// ---- state 0 --------------------------------------------------------------------------------

int VersusSelectState() {
  // The two backdrop discs turn at 20 units per second in opposite directions, scaled by the frame
  // time.
  const float turn = 20.0f * GetFrameSeconds();
  g_BackdropDiscs[0].angles.z += turn;
  g_BackdropDiscs[1].angles.z -= turn;

  switch (g_VersusSubState) {
    case kSelectFadeIn:
      // A zero overlay marks the first fade-in frame: the select music starts there, and the
      // overlay moves to 1 so it is not started again.
      if (g_VersusOverlayFade == 0) {
        FadeSoundVoice(kSelectMusic, 0, kSoundFadeUp, -10000, 0, 500);
        PlayStreamSound(kSelectMusic, 0, kSelectMusicLoopStart);
        g_VersusOverlayFade = 1;
      }
      if (FadeInStep(&g_VersusSelectFade, &g_VersusTimer, 15)) g_VersusSubState = kSelectInput;
      // The overlay only rises with the select fade here, never falling below it.
      if (g_VersusOverlayFade < g_VersusSelectFade) g_VersusOverlayFade = g_VersusSelectFade;
      return 0;
    case kSelectInput:
      // Variant 1 uses the practice select screen; other variants use the versus one.
      return g_VersusVariant == 1 ? UpdatePracticeSelect() : UpdateVersusSelect();
    case kSelectToRules:
      if (FadeOutStep(&g_VersusSelectFade, &g_VersusTimer, 15)) {
        g_VersusSubState = kRulesFadeIn;
        g_VersusCursor = 0;
        g_VersusRow = 0;
      }
      return 0;
    case kSelectLeave:
      if (FadeOutStep(&g_VersusSelectFade, &g_VersusTimer, 15)) {
        g_VersusOverlayFade = g_VersusSelectFade;
        return -1;
      }
      g_VersusOverlayFade = g_VersusSelectFade;
      return 0;
    case kRulesFadeIn:
      if (FadeInStep(&g_VersusSelectFade, &g_VersusTimer, 15)) g_VersusSubState = kRulesInput;
      // Until the overlay is fully opaque it follows the select fade.
      if (g_VersusOverlayFade < 255) g_VersusOverlayFade = g_VersusSelectFade;
      return 0;
    case kRulesInput:
      return UpdateVersusRules();
    case kRulesStart: {
      bool done = FadeOutStep(&g_VersusSelectFade, &g_VersusTimer, 15);
      g_VersusOverlayFade = g_VersusSelectFade;
      if (done) {
        g_VersusCursor = 0;
        g_VersusSubState = 0;
        // The scene moves to loading once the fade ends, and the select music stops there.
        g_VersusState = kVersusLoading;
        StopSound(kSelectMusic);
      }
      return 0;
    }
    case kRulesBack:
      if (FadeOutStep(&g_VersusSelectFade, &g_VersusTimer, 15)) {
        g_VersusCursor = 0;
        // Back on the select screen the fade-in runs again, and the music starts anew only if the
        // overlay has gone back to 0.
        g_VersusSubState = kSelectFadeIn;
      }
      return 0;
    case kRulesLeave: {
      bool done = FadeOutStep(&g_VersusSelectFade, &g_VersusTimer, 15);
      g_VersusOverlayFade = g_VersusSelectFade;
      if (done) {
        g_VersusCursor = 0;
        return -1;
      }
      return 0;
    }
    default:
      return 0;
  }
}
