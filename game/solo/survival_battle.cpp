// States 2-4 of the survival scene: the intro (the player's camera flight, the announcer), one
// battle frame over every fighter in its fixed order (menu, time and end test, pause, stage and
// shots, control, movement, contacts, camera), and the stage end with the poses of the winner
// until the menu opens already carrying out continue.
#include "engine/app.h"
#include "engine/effect.h"
#include "engine/geometry.h"
#include "game/battle/computer_chara.h"
#include "game/battle/shot.h"
#include "game/battle/stage.h"
#include "game/fighter/chara.h"
#include "game/fighter/chara_util.h"
#include "game/solo/survival_scene.h"
#include "game/versus/versus_scene.h"
#include "services/input.h"
#include "services/sound.h"

namespace {

constexpr uint8_t kCharaOut = 16;
constexpr uint8_t kMotionIdle = 0;
constexpr uint8_t kMotionIntro = 93;
constexpr uint8_t kKeyEscape = 0x01;

// Every announcer call of the intro goes through this with the same voice and flag arguments.
void PlayOnce(uint16_t slot) { PlaySoundVoice(slot, 0, 0, true); }

// Animates the stage, effects and every fighter in place, with no control, movement, shots or
// contacts; each intro sub-state runs it first.
void UpdateStill() {
  if (g_SurvivalScene.Stage) g_SurvivalScene.Stage->Update();
  UpdateEffects();
  for (int i = 0; i < SurvivalFighterCount(); ++i) {
    CChara* c = g_SurvivalCharas[i];
    c->UpdateStatus(0);
    c->UpdateAnimation();
    c->UpdateBoneFrames();
  }
}

// The other fighters; with `opponentsOnly`, those of other teams only.
uint8_t Others(int i, bool opponentsOnly, CChara** out) {
  uint8_t n = 0;
  for (int k = 0; k < SurvivalFighterCount(); ++k) {
    if (k == i) continue;
    if (opponentsOnly && g_SurvivalCharas[k]->GetTeam() == g_SurvivalCharas[i]->GetTeam()) continue;
    out[n++] = g_SurvivalCharas[k];
  }
  return n;
}

// Each fighter is moved and clamped against all the others, teammates included, in index order.
void MoveAll() {
  for (int i = 0; i < SurvivalFighterCount(); ++i) {
    CChara* others[kSurvivalFighters];
    const uint8_t n = Others(i, false, others);
    g_SurvivalCharas[i]->MoveAndClampToStage(others, n, g_SurvivalScene.Stage);
  }
}

// Each pair of fighters is tested once (k starts past i), so four fighters make six pair tests;
// shots are tested against fighters only when `shots` is true.
void ResolveContacts(bool shots) {
  const int n = SurvivalFighterCount();
  for (int i = 0; i < n; ++i) {
    CChara* c = g_SurvivalCharas[i];
    if (shots) TestShotsAgainstChara(c);
    for (int k = i + 1; k < n; ++k) c->ResolveContact(g_SurvivalCharas[k]);
    c->ResolveStageContact(g_SurvivalScene.Stage);
  }
}

// Enters state 4 with a cleared timer and fades the battle music down; the victory stream plays
// only when the player's team is the winner, and every other outcome plays the defeat stream.
void EndBattle() {
  g_SurvivalState = kSurvivalStageEnd;
  g_SurvivalSubState = 0;
  g_SurvivalScene.Timer = 0;
  FadeSoundVoice(kBattleMusic, 0, kSoundFadeDown, 0, -10000, 100);
  if (g_SurvivalCharas[0]->GetTeam() == GetSurvivalWinner())
    PlayStreamSound(kVictoryMusic, 0, kVictoryLoopStart);
  else
    PlayStreamSound(kDefeatMusic, 0, kDefeatLoopStart);
}

}  // namespace

// ---- state 2 --------------------------------------------------------------------------------

int SurvivalIntroState() {
  CChara* player = g_SurvivalCharas[0];
  // Without the player the scene ends and returns to the title.
  if (!player) return -1;
  UpdateStill();
  SurvivalScene& s = g_SurvivalScene;
  switch (g_SurvivalSubState) {
    case 0:
      // Waits until FadeOutStep reports the fade finished, then starts the player's voice and the
      // intro motion.
      if (!FadeOutStep(&s.Fade, &s.Timer, 15)) return 0;
      player->PlayVoice(0);
      for (int i = 0; i < SurvivalFighterCount(); ++i) {
        CChara* c = g_SurvivalCharas[i];
        // A fighter without an intro motion keeps the idle motion it was given at load.
        if (c->Motion[kMotionIntro]) c->ChangeAnimation(c->Motion[kMotionIntro], 0, 0);
      }
      g_SurvivalSubState = 1;
      return 0;
    case 1: {
      s.Timer += GetFrameMs();
      // The flight runs on seconds: a timer of 1500 ms gives t = 1.5, which picks the camera key
      // and the weapon appearance.
      const float t = float(s.Timer) / 1000.0f;
      CameraKey key;
      InterpolateCameraKeys(g_IntroCameraKeys, kIntroCameraKeyCount, t, &key);
      player->PlaceCameraAround(&g_SurvivalCamera, key.Distance, key.Pitch, key.Yaw, &key.Offset, key.UpFollows,
                                nullptr);
      for (int i = 0; i < SurvivalFighterCount(); ++i) g_SurvivalCharas[i]->UpdateWeaponAppearance(t);
      const PlayerInput* p1 = GetPlayerInput(0);
      // The flight ends when its time is up and the player's voice is done, or at once on any
      // pressed button; the voice is then cut.
      if ((t >= kIntroFlightSeconds && player->Status.VoiceTime <= 0.0f) || (p1 && p1->pressed)) {
        s.Timer = 0;
        player->StopVoiceSound(0);
        g_SurvivalSubState = 2;
      }
      return 0;
    }
    case 2:
      if (!FadeInStep(&s.Fade, &s.Timer, 15)) return 0;
      // One index 0..15 picks the ready call here and the matching go call in sub-state 4, so both
      // come from the same set.
      s.Cursor = uint32_t(GameRandom() % 16);
      PlayOnce(uint16_t(kFirstReadyCall + s.Cursor));
      g_SurvivalSubState = 3;
      // Clearing IntroCamera stops DrawnWhole forcing every fighter to be drawn whole, and the
      // chase camera is snapped behind the player's facing.
      s.IntroCamera = 0;
      g_SurvivalCamera.Angles.y = player->GetRotation()->y;
      player->SnapChaseCamera(&g_SurvivalCamera, s.Stage);
      for (int i = 0; i < SurvivalFighterCount(); ++i) {
        CChara* c = g_SurvivalCharas[i];
        c->ChangeAnimation(c->Motion[kMotionIdle], 1, 0);
        c->UpdateWeaponAppearance(-1.0f);
      }
      return 0;
    case 3:
      if (FadeOutStep(&s.Fade, &s.Timer, 15)) g_SurvivalSubState = 4;
      return 0;
    case 4:
      s.Timer += GetFrameMs();
      if (s.Timer >= kGoCallMs) {
        PlayOnce(uint16_t(kFirstGoCall + s.Cursor));
        g_SurvivalSubState = 5;
      }
      return 0;
    case 5:
      s.Timer += GetFrameMs();
      if (s.Timer >= kBattleStartMs) {
        s.Timer = 0;
        // Cursor is cleared because the battle's pause menu uses it as its item.
        s.Cursor = 0;
        g_SurvivalSubState = 0;
        g_SurvivalState = kSurvivalBattle;
      }
      return 0;
    default:
      return 0;
  }
}

// ---- state 3 --------------------------------------------------------------------------------

int SurvivalBattleState() {
  SurvivalScene& s = g_SurvivalScene;
  if (!g_SurvivalCharas[0]) return -1;
  // While the menu is open it runs instead of the frame, so time, fighters and shots stand still.
  if (s.MenuOpen) return UpdateSurvivalMenu();

  s.TimeLeft -= GetFrameSeconds();
  // Clamped so the end test sees exactly zero at the time-out.
  if (s.TimeLeft < 0.0f) s.TimeLeft = 0.0f;
  // The end test comes before the pause: a pause pressed on the last frame opens nothing.
  if (IsSurvivalBattleOver()) {
    EndBattle();
    return 0;
  }

  const PlayerInput* p1 = GetPlayerInput(0);
  // Button 10 or Escape opens the pause menu and pauses sound slots from 10 up; the rest of this
  // frame still runs.
  if ((p1 && (p1->pressed & kInputButton10)) || IsKeyDown(kKeyEscape)) {
    s.MenuOpen = 1;
    PauseSoundRange(10, GetSoundCount());
  }

  CStage* stage = s.Stage;
  if (stage) stage->Update();
  UpdateEffects();
  UpdateShots();

  for (int i = 0; i < SurvivalFighterCount(); ++i) {
    CChara* c = g_SurvivalCharas[i];
    CChara* opponents[kSurvivalFighters];
    const uint8_t n = Others(i, true, opponents);
    // Fighter 0 is read from the pad and the rest by the computer; the casts rely on the load
    // creating exactly those classes. Each sees only fighters on other teams.
    if (i > 0)
      static_cast<CComputerChara*>(c)->ControlByAi(opponents, n, stage);
    else
      static_cast<CPlayerChara*>(c)->ControlFromPad(nullptr, &g_SurvivalCamera, opponents, n);
  }

  // Order of the frame: movement, shot against shot, fighter contacts with shots, the chase
  // camera, then shots against the stage.
  MoveAll();
  TestShotsAgainstShots(true);
  ResolveContacts(true);
  g_SurvivalCharas[0]->UpdateChaseCamera(&g_SurvivalCamera, stage);
  TestShotsAgainstStage(stage);
  return 0;
}

// ---- state 4 --------------------------------------------------------------------------------

int SurvivalStageEndState() {
  SurvivalScene& s = g_SurvivalScene;
  if (!g_SurvivalCharas[0]) return -1;
  CStage* stage = s.Stage;
  if (stage) stage->Update();
  UpdateEffects();
  UpdateShots();

  // The winner is computed once per frame and handed to every fighter's end pose.
  const uint8_t winner = GetSurvivalWinner();
  for (int i = 0; i < SurvivalFighterCount(); ++i) {
    CChara* c = g_SurvivalCharas[i];
    // A busy fighter finishes its current action with nothing queued after it, then returns to
    // idle unless the action left it out.
    if (c->IsBusy()) {
      c->Status.NextAction = 0;
      if (c->RunAction(i == 0 ? &g_SurvivalCamera : nullptr, nullptr, 0) && c->Status.ActionState != kCharaOut)
        c->ChangeAnimation(c->Motion[kMotionIdle], 0, 0);
    }
    // From kResultPoseMs on, every fighter is asked for its end pose each frame.
    if (s.Timer >= kResultPoseMs) c->StartMatchEndPose(winner);
    c->UpdateAnimation();
    c->UpdateTimers();
    c->UpdateAim();
    c->SteerChargedShot();
  }

  MoveAll();
  TestShotsAgainstShots(true);
  // Contacts still push fighters apart, but shots no longer hit them once the battle is over.
  ResolveContacts(false);
  g_SurvivalCharas[0]->UpdateChaseCamera(&g_SurvivalCamera, stage);
  TestShotsAgainstStage(stage);

  // Unlike the battle state, the menu runs after the world update, so the scene keeps moving
  // behind it.
  if (s.MenuOpen) return UpdateSurvivalMenu();
  s.Timer += GetFrameMs();
  if (s.Timer >= kResultMenuMs) {
    // The menu opens already carrying out continue: the cover fades in, then the next
    // stage or the result follows without input.
    s.MenuOpen = 1;
    s.Timer = 0;
    g_SurvivalSubState = 1;
    s.Cursor = 0;
  }
  return 0;
}
