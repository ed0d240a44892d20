// States 2-4 of the mission scene: the intro (the player's camera flight, the announcer), one
// battle frame in its fixed order (menu, time and end test, pause, waiting fighters, stage and
// shots, control with kind 1's returns, movement, contacts, camera), and the result with the
// poses by rating and its menu.
#include "engine/app.h"
#include "engine/effect.h"
#include "engine/geometry.h"
#include "game/battle/computer_chara.h"
#include "game/battle/shot.h"
#include "game/battle/stage.h"
#include "game/fighter/chara.h"
#include "game/fighter/chara_util.h"
#include "game/solo/mission_scene.h"
#include "game/versus/versus_scene.h"
#include "services/input.h"
#include "services/sound.h"

namespace {

constexpr uint8_t kCharaOut = 16;
constexpr uint8_t kMotionIdle = 0;
constexpr uint8_t kMotionIntro = 93;
constexpr uint8_t kKeyEscape = 0x01;
constexpr uint8_t kPoseLoser = 4;   // a team no fighter is on: the losing pose

int FighterCount() {
  return g_MissionData.CharaCount < kMaxMissionCharas ? g_MissionData.CharaCount : kMaxMissionCharas;
}

bool OnField(int i) { return g_MissionCharas[i] && g_MissionCharas[i]->IsOnField(); }

void PlayOnce(uint16_t slot) { PlaySoundVoice(slot, 0, 0, true); }

void UpdateStill() {
  if (g_MissionScene.Stage) g_MissionScene.Stage->Update();
  UpdateEffects();
  for (int i = 0; i < FighterCount(); ++i) {
    CChara* c = g_MissionCharas[i];
    if (!c) continue;
    c->UpdateStatus(0);
    c->UpdateAnimation();
    c->UpdateBoneFrames();
  }
}

// The other fighters on the field; with `opponentsOnly`, those of other teams only.
uint8_t OtherOnField(int i, bool opponentsOnly, CChara** out) {
  uint8_t n = 0;
  for (int k = 0; k < FighterCount(); ++k) {
    if (k == i || !OnField(k)) continue;
    if (opponentsOnly && g_MissionCharas[k]->GetTeam() == g_MissionCharas[i]->GetTeam()) continue;
    out[n++] = g_MissionCharas[k];
  }
  return n;
}

void MoveOnField() {
  for (int i = 0; i < FighterCount(); ++i) {
    if (!OnField(i)) continue;
    CChara* others[kMaxMissionCharas];
    const uint8_t n = OtherOnField(i, false, others);
    g_MissionCharas[i]->MoveAndClampToStage(others, n, g_MissionScene.Stage);
  }
}

void EndBattle() {
  g_MissionState = kMissionResult;
  g_MissionSubState = 0;
  g_MissionScene.Timer = 0;
  FadeSoundVoice(kBattleMusic, 0, kSoundFadeDown, 0, -10000, 100);
  if (ComputeMissionRating() == kMissionFailed)
    PlayStreamSound(kDefeatMusic, 0, kDefeatLoopStart);
  else
    PlayStreamSound(kVictoryMusic, 0, kVictoryLoopStart);
}

// One waiting fighter a frame comes in while fewer than the on-field count stand on the field.
void BringInWaitingFighter() {
  const MissionData& d = g_MissionData;
  if (d.OnFieldCount >= d.CharaCount) return;
  int standing = 0;
  for (int i = 0; i < FighterCount(); ++i)
    if (OnField(i) && g_MissionCharas[i]->Status.Life > 0.0f) ++standing;
  if (standing >= d.OnFieldCount) return;
  for (int i = 0; i < FighterCount(); ++i) {
    CChara* c = g_MissionCharas[i];
    if (!c || c->IsOnField()) continue;
    c->SetOnField(1);
    c->RespawnAtRandomPoint(g_MissionScene.Stage);
    c->SetTarget(g_MissionCharas[0]);
    return;
  }
}

// Kind 1: a defeated opponent comes back once its down time has run out.
void ReturnDefeated(int i) {
  CChara* c = g_MissionCharas[i];
  if (c->Status.ActionState != kCharaOut || c->Status.StateTimer > 0.0f) return;
  if (g_MissionData.Fighters[i].DisabledActions & kMissionNearCentre) {
    c->PlaceAtRandomPointNearCentre(g_MissionScene.Stage);
    return;
  }
  c->RespawnAtRandomPoint(g_MissionScene.Stage);
  if (g_MissionData.OnFieldCount >= kMissionCrowd) {
    c->Status.Life = 1.0f;
    c->Status.RedLife = 1.0f;
  }
}

}  // namespace

// ---- state 2 --------------------------------------------------------------------------------

int MissionIntroState() {
  UpdateStill();
  MissionScene& s = g_MissionScene;
  CChara* player = g_MissionCharas[0];
  if (!player) return -1;
  switch (g_MissionSubState) {
    case 0:
      if (!FadeOutStep(&s.Fade, &s.Timer, 15)) return 0;
      player->PlayVoice(0);
      for (int i = 0; i < FighterCount(); ++i) {
        CChara* c = g_MissionCharas[i];
        if (c && c->Motion[kMotionIntro]) c->ChangeAnimation(c->Motion[kMotionIntro], 0, 0);
      }
      g_MissionSubState = 1;
      return 0;
    case 1: {
      s.Timer += GetFrameMs();
      const float t = float(s.Timer) / 1000.0f;
      CameraKey key;
      InterpolateCameraKeys(g_IntroCameraKeys, kIntroCameraKeyCount, t, &key);
      player->PlaceCameraAround(&g_MissionCamera, key.Distance, key.Pitch, key.Yaw, &key.Offset, key.UpFollows,
                                nullptr);
      for (int i = 0; i < FighterCount(); ++i)
        if (g_MissionCharas[i]) g_MissionCharas[i]->UpdateWeaponAppearance(t);
      const PlayerInput* p1 = GetPlayerInput(0);
      if ((t >= kIntroFlightSeconds && player->Status.VoiceTime <= 0.0f) || (p1 && p1->pressed)) {
        s.Timer = 0;
        player->StopVoiceSound(0);
        g_MissionSubState = 2;
      }
      return 0;
    }
    case 2:
      if (!FadeInStep(&s.Fade, &s.Timer, 15)) return 0;
      s.Cursor = uint32_t(GameRandom() % 16);
      PlayOnce(uint16_t(kFirstReadyCall + s.Cursor));
      g_MissionSubState = 3;
      s.IntroCamera = 0;
      g_MissionCamera.Angles.y = player->GetRotation()->y;
      player->SnapChaseCamera(&g_MissionCamera, s.Stage);
      for (int i = 0; i < FighterCount(); ++i) {
        CChara* c = g_MissionCharas[i];
        if (!c) continue;
        c->ChangeAnimation(c->Motion[kMotionIdle], 1, 0);
        c->UpdateWeaponAppearance(-1.0f);
      }
      return 0;
    case 3:
      if (FadeOutStep(&s.Fade, &s.Timer, 15)) g_MissionSubState = 4;
      return 0;
    case 4:
      s.Timer += GetFrameMs();
      if (s.Timer >= kGoCallMs) {
        PlayOnce(uint16_t(kFirstGoCall + s.Cursor));
        g_MissionSubState = 5;
      }
      return 0;
    case 5:
      s.Timer += GetFrameMs();
      if (s.Timer >= kBattleStartMs) {
        s.Timer = 0;
        s.Cursor = 0;
        g_MissionSubState = 0;
        g_MissionState = kMissionBattle;
      }
      return 0;
    default:
      return 0;
  }
}

// ---- state 3 --------------------------------------------------------------------------------

int MissionBattleState() {
  MissionScene& s = g_MissionScene;
  if (s.MenuOpen) return UpdateMissionMenu();

  s.TimeLeft -= GetFrameSeconds();
  if (s.TimeLeft < 0.0f) s.TimeLeft = 0.0f;
  // The end test comes before the pause: a pause pressed on the last frame opens nothing.
  if (IsMissionBattleOver()) {
    EndBattle();
    return 0;
  }

  const PlayerInput* p1 = GetPlayerInput(0);
  if ((p1 && (p1->pressed & kInputButton10)) || IsKeyDown(kKeyEscape)) {
    s.MenuOpen = 1;
    PauseSoundRange(10, GetSoundCount());
  }

  BringInWaitingFighter();

  CStage* stage = s.Stage;
  if (stage) stage->Update();
  UpdateEffects();
  UpdateShots();

  for (int i = 0; i < FighterCount(); ++i) {
    if (!OnField(i)) continue;
    CChara* c = g_MissionCharas[i];
    CChara* opponents[kMaxMissionCharas];
    const uint8_t n = OtherOnField(i, true, opponents);
    if (i > 0) {
      static_cast<CComputerChara*>(c)->ControlByAi(opponents, n, stage);
      if (g_MissionData.Kind == kMissionDefeatMany) ReturnDefeated(i);
    } else {
      static_cast<CPlayerChara*>(c)->ControlFromPad(nullptr, &g_MissionCamera, opponents, n);
    }
  }

  MoveOnField();
  TestShotsAgainstShots(true);
  for (int i = 0; i < FighterCount(); ++i) {
    if (!OnField(i)) continue;
    CChara* c = g_MissionCharas[i];
    TestShotsAgainstChara(c);
    for (int k = i + 1; k < FighterCount(); ++k)
      if (OnField(k)) c->ResolveContact(g_MissionCharas[k]);
    c->ResolveStageContact(stage);
  }
  if (g_MissionCharas[0]) g_MissionCharas[0]->UpdateChaseCamera(&g_MissionCamera, stage);
  TestShotsAgainstStage(stage);
  return 0;
}

// ---- state 4 --------------------------------------------------------------------------------

int MissionResultState() {
  MissionScene& s = g_MissionScene;
  CStage* stage = s.Stage;
  if (stage) stage->Update();
  UpdateEffects();
  UpdateShots();

  const uint8_t rating = ComputeMissionRating();
  const bool cleared = rating != kMissionFailed;
  for (int i = 0; i < FighterCount(); ++i) {
    CChara* c = g_MissionCharas[i];
    if (!c) continue;
    if (c->IsBusy()) {
      c->Status.NextAction = 0;
      if (c->RunAction(i == 0 ? &g_MissionCamera : nullptr, nullptr, 0) && c->Status.ActionState != kCharaOut)
        c->ChangeAnimation(c->Motion[kMotionIdle], 0, 0);
    }
    // The opponents celebrate a failure.
    if (s.Timer >= kResultPoseMs) {
      const bool celebrates = (i == 0) == cleared;
      c->StartMatchEndPose(celebrates ? c->GetTeam() : kPoseLoser);
    }
    c->UpdateAnimation();
    c->UpdateTimers();
    c->UpdateAim();
    c->SteerChargedShot();
  }

  MoveOnField();
  TestShotsAgainstShots(true);
  for (int i = 0; i < FighterCount(); ++i) {
    if (!OnField(i)) continue;
    CChara* c = g_MissionCharas[i];
    for (int k = i + 1; k < FighterCount(); ++k)
      if (OnField(k)) c->ResolveContact(g_MissionCharas[k]);
    c->ResolveStageContact(stage);
  }
  if (g_MissionCharas[0]) g_MissionCharas[0]->UpdateChaseCamera(&g_MissionCamera, stage);
  TestShotsAgainstStage(stage);

  if (s.MenuOpen) return UpdateMissionMenu();
  s.Timer += GetFrameMs();
  const PlayerInput* p1 = GetPlayerInput(0);
  if (s.Timer >= kResultMenuMs && ((p1 && p1->pressed) || rating == kMissionFailed)) {
    s.MenuOpen = 1;
    s.Timer = 0;
    s.Cursor = 0;
  }
  return 0;
}
