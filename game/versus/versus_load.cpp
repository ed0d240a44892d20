// States 1 and 2 of the offline versus scene: the battle's load inside one update pass while
// the loading indicator thread keeps the screen alive, and the intro (camera flight, intro
// lines, the announcer's ready and go).
#include <cstring>

#include "engine/app.h"
#include "engine/effect.h"
#include "engine/geometry.h"
#include "engine/texture_slots.h"
#include "game/battle/computer_chara.h"
#include "game/battle/stage.h"
#include "game/fighter/chara_util.h"
#include "game/settings/settings.h"
#include "game/shell/load_report.h"
#include "game/shell/loader.h"
#include "game/shell/progress.h"
#include "game/shell/unity.h"
#include "game/versus/loading_indicator.h"
#include "game/versus/versus_scene.h"
#include "services/input.h"
#include "services/sound.h"

namespace {

constexpr uint8_t kMotionIdle = 0;
constexpr uint8_t kMotionIntro = 93;
constexpr uint8_t kPlacedShotType = 110;
constexpr uint16_t kLoadingPictureSlot = 0;
// Round length in seconds for TimeRule 0 to 3; a TimeRule of 4 or more, the default set by
// InitVersusScene, gives kNoTimeLimit, e.g. TimeRule 2 gives 200 seconds.
const float kRoundSeconds[4] = {100.0f, 150.0f, 200.0f, 300.0f};

bool IsHuman(uint8_t type) { return type == kSlotPlayer1 || type == kSlotPlayer2; }

// Entry `choice` of a selectable list, or a random entry for a choice at or past its end;
// 255 for an empty list.
uint8_t PickFromList(const uint8_t* list, uint8_t count, uint8_t choice) {
  if (count == 0) return 255;
  if (choice < count) return list[choice];
  // With count 5 and a choice of 5 or more, the entry is GameRandom() % 5, so any of the five.
  return list[GameRandom() % count];
}

// Player 2 uses the second rig and every other type the first; callers pass only human types.
CameraRig* RigOf(uint8_t type) { return &g_VersusCameras[type == kSlotPlayer2 ? 1 : 0]; }

void PlaceIntroCamera(CChara* c, CameraRig* rig, const CameraKey& key) {
  c->PlaceCameraAround(rig, key.Distance, key.Pitch, key.Yaw, &key.Offset, key.UpFollows, nullptr);
}

// Every human fighter's first target: the first opponent in slot order that is not the most
// recent choice, so two humans start on different opponents.
void ChooseHumanTargets() {
  CChara* recent = nullptr;
  for (int i = 0; i < kVersusSlots; ++i) {
    CChara* c = g_VersusCharas[i];
    if (!c || !IsHuman(g_VersusSetup.Slots[i].Type)) continue;
    CChara* chosen = nullptr;
    for (int k = 0; k < kVersusSlots && !chosen; ++k) {
      CChara* o = g_VersusCharas[k];
      // The opponent must be another slot on another team and not the previous human's pick.
      // Example: P1 in slot 0, a computer in slot 1, P2 in slot 2, all on separate teams: P1 takes
      // the computer, then P2 skips nothing and takes P1.
      if (o && k != i && o->GetTeam() != c->GetTeam() && o != recent) chosen = o;
    }
    if (chosen) {
      c->SetTarget(chosen);
      recent = chosen;
    } else if (!c->GetTarget() && recent && recent != c) {
      c->SetTarget(recent);
    }
  }
}

// A load that failed: the loader lock is left and the indicator stopped before the scene
// ends; the fighters made so far go with the destroy callback.
int FailLoad() {
  EndLoadingScreen();
  ReleaseTexture(kLoadingPictureSlot);
  // The scene gives up and goes back to the title; the player learns which file to restore.
  ShowLoadFailures("对战无法开始");
  // A -1 from a state handler makes UpdateVersusScene remove the task and change to the title; the
  // release callback then deletes the fighters created so far.
  return -1;
}

}  // namespace

// The whole load runs inside this one call, so the scene goes straight from loading to the intro
// on success; 0 keeps the scene running and -1 (from FailLoad) ends it.
int VersusLoadingState() {
  BattleSetup& s = g_VersusSetup;
  GameState* gs = GetGameState();

  // Failures left from an earlier attempt are cleared, so a report lists only this load's files.
  ClearLoadFailures();
  DrawLoadingPicture();
  // The picture is drawn before the indicator thread starts; its texture slot is released only
  // after the thread stops, at the end of this function or in FailLoad.
  StartLoadingThread(LoadingScreenThread);

  SlotTally tally;
  TallyVersusSlots(&tally);
  s.HumanCount = tally.HumanCount;
  s.TeamCount = tally.TeamCount;
  memcpy(s.TeamMembers, tally.TeamMembers, sizeof s.TeamMembers);
  // Every team gets the rule's stock count, memberless teams included; IsTeamAlive also asks for
  // members, so empty teams never count in stock mode.
  for (uint8_t& stocks : s.TeamStocks) stocks = s.Stocks;

  for (int i = 0; i < kVersusSlots; ++i) {
    const PlayerSlot& slot = s.Slots[i];
    if (slot.Type == kSlotEmpty) continue;
    // The slot type decides the class, a CComputerChara for computer slots and a CPlayerChara for
    // both human types; the static_casts further down rely on this pairing.
    CChara* c = slot.Type == kSlotComputer ? static_cast<CChara*>(new CComputerChara) : new CPlayerChara;
    g_VersusCharas[i] = c;
    LockLoader();
    // The character list is clamped to kSlotCharaListSize entries, so a choice at or past the
    // clamped count gives a random character through PickFromList.
    uint8_t count = gs->SelectableCharaCount < kSlotCharaListSize ? gs->SelectableCharaCount : kSlotCharaListSize;
    uint8_t id = PickFromList(gs->CharaList, count, slot.CharaChoice);
    const CCharaData* def = GetCharaData(id);
    if (!def || !LoadCharaResources(id)) return FailLoad();
    // Assigning through the CCharaData reference copies only that base part of the definition,
    // leaving the derived fighter class's own members as constructed.
    static_cast<CCharaData&>(*c) = *def;
    UnlockLoader();
  }

  LockLoader();
  // Stages are clamped to nine entries the same way; with 12 selectable stages and a choice of 9,
  // the pick is random among the first nine.
  uint8_t stageCount = gs->SelectableStageCount < 9 ? gs->SelectableStageCount : 9;
  uint8_t stageId = PickFromList(gs->StageList, stageCount, s.StageChoice);
  if (!GetStage(stageId) || !LoadStageResources(stageId)) return FailLoad();
  g_VersusStage = GetStage(stageId);
  CStage* stage = g_VersusStage;

  // The set-up below still makes device objects (animation instances, the placed shots'
  // effects, the music's buffer), so the indicator thread stays out until it is done.

  uint8_t musicId = PlaySelectableBgm(s.MusicChoice, gs->BuiltinBgmCount);

  for (int i = 0; i < kVersusSlots; ++i) {
    CChara* c = g_VersusCharas[i];
    const PlayerSlot& slot = s.Slots[i];
    if (!c) continue;
    // Each slot gets its own bit, e.g. slot 2 gets 1u << 2 = 4.
    c->ResetForBattle(1u << i, slot.Team, slot.Colour);
    c->SetBattleHandicap(s.Variant, slot.Handicap, s.MagicRegen, s.AwakeningGain);
    c->CreateAnimInstances();
    c->SetPosition(stage->GetSpawnPosition(uint8_t(i)));
    c->SetRotation(stage->GetSpawnDirection(uint8_t(i)));
    c->ChangeAnimation(c->Motion[kMotionIdle], 1, 1);
    if (IsHuman(slot.Type)) {
      // Slot type minus one selects both the pad and the sound listener, so a human's controls and
      // hearing follow the same numbering.
      static_cast<CPlayerChara*>(c)->SetPadIndex(uint8_t(slot.Type - 1));
      SetListenerPosition(c->GetPosition(), uint8_t(slot.Type - 1));
    } else {
      auto* ai = static_cast<CComputerChara*>(c);
      // Computer fighters take the scene-wide computer level; ApplyComputerLevel in the menu
      // repeats this call with the same handicap arguments when the level changes.
      ai->SetLevelAndHandicap(s.ComputerLevel, s.Variant, slot.Handicap, s.MagicRegen, s.AwakeningGain);
      ai->ChooseProfile();
    }
  }

  g_VersusTimeLeft = s.TimeRule < 4 ? kRoundSeconds[s.TimeRule] : kNoTimeLimit;

  for (int i = 0; i < kVersusSlots; ++i) {
    CChara* c = g_VersusCharas[i];
    if (!c || !IsHuman(s.Slots[i].Type)) continue;
    // Each human's rig is reset and placed at the first intro key, so the intro's first frame
    // starts from that view.
    CameraRig* rig = RigOf(s.Slots[i].Type);
    *rig = CameraRig{};
    PlaceIntroCamera(c, rig, g_IntroCameraKeys[0]);
    // Set only when at least one human is present; an all-computer setup leaves the panel value as
    // it was.
    g_VersusPanelAnimation = 1;
  }
  // Targets are picked after every fighter exists, because a human may target a fighter in a later
  // slot.
  ChooseHumanTargets();

  SetCurrentStage(stage);
  // The shots are scattered after the stage becomes current and while the loader is still locked,
  // as the note above requires for their effects.
  ScatterPlacedShots(stage, g_VersusCharas, kVersusSlots, s.PlacedItems, kPlacedShotType);
  UnlockLoader();

  g_VersusState = kVersusIntro;
  // The overlay starts fully opaque so intro sub-state 0 fades it out from black.
  g_VersusOverlayFade = 255;
  StopLoadingScreen();
  ReleaseTexture(kLoadingPictureSlot);

  // The battle music loops from the music id's entry in the loop-start table.
  PlayStreamSound(kBattleMusic, 0, BattleBgmLoopStart(musicId));
  return 0;
}

// ---- state 2 ------------------------------------------------------------------------------

namespace {

// Runs at the top of every intro frame, so stage, effects and fighters keep animating through the
// fades and the camera flight.
void UpdateIntroFighters() {
  if (g_VersusStage) g_VersusStage->Update();
  UpdateEffects();
  for (CChara* c : g_VersusCharas) {
    if (!c) continue;
    c->UpdateStatus(0);
    c->UpdateAnimation();
    c->UpdateBoneFrames();
  }
}

void PlayOnce(uint16_t slot) { PlaySoundVoice(slot, 0, 0, true); }

}  // namespace

int VersusIntroState() {
  UpdateIntroFighters();
  BattleSetup& s = g_VersusSetup;
  // Sub-states: 0 fades the overlay out and starts intro motions, 1 flies the cameras, 2 fades to
  // black and sets the battle cameras, 3 fades back in, 4 waits for the go call, 5 waits for the
  // battle.
  switch (g_VersusSubState) {
    case 0:
      if (!FadeOutStep(&g_VersusOverlayFade, &g_VersusTimer, 15)) return 0;
      for (int i = 0; i < kVersusSlots; ++i) {
        CChara* c = g_VersusCharas[i];
        if (!c) continue;
        // The opening voice plays only for player 1, and only when one human is present.
        if (s.Slots[i].Type == kSlotPlayer1 && s.HumanCount == 1) c->PlayVoice(0);
        // A zero Motion entry means the fighter has no intro motion and keeps the idle one.
        if (c->Motion[kMotionIntro]) c->ChangeAnimation(c->Motion[kMotionIntro], 0, 0);
      }
      g_VersusSubState = 1;
      return 0;
    case 1: {
      g_VersusTimer += GetFrameMs();
      // Milliseconds become seconds, e.g. a timer of 1430 gives 1.43, the second camera key's
      // time.
      const float t = float(g_VersusTimer) / 1000.0f;
      float longestVoice = 0.0f;
      bool anyHuman = false;
      for (int i = 0; i < kVersusSlots; ++i) {
        CChara* c = g_VersusCharas[i];
        if (!c) continue;
        if (IsHuman(s.Slots[i].Type)) {
          CameraKey key;
          InterpolateCameraKeys(g_IntroCameraKeys, kIntroCameraKeyCount, t, &key);
          PlaceIntroCamera(c, RigOf(s.Slots[i].Type), key);
          // The first human seeds the value, later ones raise it, so it holds the longest
          // remaining voice time among humans.
          if (!anyHuman || c->Status.VoiceTime > longestVoice) longestVoice = c->Status.VoiceTime;
          anyHuman = true;
        }
        c->UpdateWeaponAppearance(t);
      }
      const PlayerInput* p1 = GetPlayerInput(0);
      // The flight ends once its length has passed and no human voice is still running, or when
      // player 1 presses anything; other players cannot skip.
      if ((t >= kIntroFlightSeconds && longestVoice <= 0.0f) || (p1 && p1->pressed)) {
        g_VersusTimer = 0;
        for (int i = 0; i < kVersusSlots; ++i)
          if (g_VersusCharas[i] && s.Slots[i].Type == kSlotPlayer1) {
            // Only player 1's voice is stopped, the only one case 0 can start.
            g_VersusCharas[i]->StopVoiceSound(0);
            break;
          }
        g_VersusSubState = 2;
      }
      return 0;
    }
    case 2: {
      if (!FadeInStep(&g_VersusOverlayFade, &g_VersusTimer, 15)) return 0;
      // One random index from 0 to 15 picks both this ready call and case 4's go call, so the two
      // calls belong together.
      g_VersusCursor = uint32_t(GameRandom() % 16);
      PlayOnce(uint16_t(kFirstReadyCall + g_VersusCursor));
      g_VersusSubState = 3;
      for (int i = 0; i < kVersusSlots; ++i) {
        CChara* c = g_VersusCharas[i];
        if (!c) continue;
        if (IsHuman(s.Slots[i].Type)) {
          CameraRig* rig = RigOf(s.Slots[i].Type);
          // The rig's yaw is matched to the fighter's facing before the chase camera snaps to it.
          rig->Angles.y = c->GetRotation()->y;
          c->SnapChaseCamera(rig, g_VersusStage);
        }
        c->ChangeAnimation(c->Motion[kMotionIdle], 1, 0);
        c->UpdateWeaponAppearance(-1.0f);
      }
      g_VersusPanelAnimation = 0;
      return 0;
    }
    case 3:
      if (FadeOutStep(&g_VersusOverlayFade, &g_VersusTimer, 15)) g_VersusSubState = 4;
      return 0;
    case 4:
      g_VersusTimer += GetFrameMs();
      if (g_VersusTimer >= kGoCallMs) {
        PlayOnce(uint16_t(kFirstGoCall + g_VersusCursor));
        g_VersusSubState = 5;
      }
      return 0;
    case 5:
      g_VersusTimer += GetFrameMs();
      if (g_VersusTimer >= kBattleStartMs) {
        // The timer, the cursor (which held the call index) and the sub-state are cleared so the
        // battle state starts from zero.
        g_VersusTimer = 0;
        g_VersusCursor = 0;
        g_VersusSubState = 0;
        g_VersusState = kVersusBattle;
      }
      return 0;
    default:
      return 0;
  }
}
