// States 3 and 4 of the offline versus scene: one battle frame in its fixed order (menu,
// time and end test, pause, stage and shots, control, movement, contacts, cameras), and the
// result with its poses and the result menu.
#include "engine/app.h"
#include "engine/effect.h"
#include "game/battle/computer_chara.h"
#include "game/battle/shot.h"
#include "game/battle/stage.h"
#include "game/versus/versus_scene.h"
#include "services/input.h"
#include "services/sound.h"

namespace {

constexpr uint8_t kCharaOut = 16;  // action state: knocked out of the round
constexpr uint8_t kMotionIdle = 0;
constexpr uint8_t kKeyEscape = 0x01;

bool IsHuman(uint8_t type) { return type == kSlotPlayer1 || type == kSlotPlayer2; }
bool IsOccupied(int i) { return g_VersusCharas[i] && g_VersusSetup.Slots[i].Type != kSlotEmpty; }
CameraRig* RigOfSlot(int i) { return &g_VersusCameras[g_VersusSetup.Slots[i].Type == kSlotPlayer2 ? 1 : 0]; }

// The fighters of the other occupied slots in slot order; with `opponentsOnly`, those of
// other teams only.
uint8_t OtherFighters(int i, bool opponentsOnly, CChara** out) {
  uint8_t n = 0;
  for (int k = 0; k < kVersusSlots; ++k) {
    if (k == i || !IsOccupied(k)) continue;
    if (opponentsOnly && g_VersusCharas[k]->GetTeam() == g_VersusCharas[i]->GetTeam()) continue;
    out[n++] = g_VersusCharas[k];
  }
  return n;
}

void MoveAllFighters() {
  for (int i = 0; i < kVersusSlots; ++i) {
    if (!IsOccupied(i)) continue;
    CChara* others[kVersusSlots];
    uint8_t n = OtherFighters(i, false, others);
    g_VersusCharas[i]->MoveAndClampToStage(others, n, g_VersusStage);
  }
}

// The round is over: the winner is decided here, once, and kept for the poses, banners and
// music; melee still lands in the result state and must not change it.
void EndRound() {
  g_VersusState = kVersusResult;
  g_VersusTimer = 0;
  g_VersusMenuOwner = 0;
  g_VersusWinner = GetVersusWinner();
  FadeSoundVoice(kBattleMusic, 0, kSoundFadeDown, 0, -10000, 100);
  bool humanWon = false;
  for (int i = 0; i < kVersusSlots; ++i)
    if (IsOccupied(i) && IsHuman(g_VersusSetup.Slots[i].Type) && g_VersusCharas[i]->GetTeam() == g_VersusWinner)
      humanWon = true;
  if (humanWon)
    PlayStreamSound(kVictoryMusic, 0, kVictoryLoopStart);
  else
    PlayStreamSound(kDefeatMusic, 0, kDefeatLoopStart);
}

// Stock mode: a fighter that is out comes back once its state timer has run out, for one of
// its team's stocks; the last stock takes the whole team out instead.
void RunStockRule(int i) {
  CChara* c = g_VersusCharas[i];
  uint8_t team = c->GetTeam();
  if (team >= kVersusTeams) return;
  uint8_t& stocks = g_VersusSetup.TeamStocks[team];
  if (c->Status.ActionState != kCharaOut || c->Status.StateTimer > 0 || stocks == 0) return;
  if (stocks > 1) {
    c->RespawnAtRandomPoint(g_VersusStage);
  } else {
    for (int k = 0; k < kVersusSlots; ++k)
      if (k != i && IsOccupied(k) && g_VersusCharas[k]->GetTeam() == team) g_VersusCharas[k]->KnockOut();
  }
  --stocks;
}

}  // namespace

int VersusBattleState() {
  if (g_VersusMenuOpen) return UpdateVersusMenu();

  if (g_VersusVariant == 0) {
    if (g_VersusTimeLeft > 0 && g_VersusTimeLeft < 999.0f) {
      g_VersusTimeLeft -= GetFrameSeconds();
      if (g_VersusTimeLeft < 0) g_VersusTimeLeft = 0;
    }
    if (IsVersusRoundOver()) {
      EndRound();
      return 0;
    }
  }

  // Esc is read as held, so while it stays down the menu opens again right after it closes.
  const PlayerInput* p1 = GetPlayerInput(0);
  const PlayerInput* p2 = GetPlayerInput(1);
  bool open = false;
  if ((p1 && (p1->pressed & kInputButton10)) || IsKeyDown(kKeyEscape)) {
    open = true;
    g_VersusMenuOwner = 0;
  } else if (p2 && (p2->pressed & kInputButton10)) {
    open = true;
    g_VersusMenuOwner = 1;
  }
  if (open) {
    g_VersusMenuOpen = 1;
    PauseSoundRange(10, GetSoundCount());
  }

  CStage* stage = g_VersusStage;
  if (stage) stage->Update();
  UpdateEffects();
  UpdateShots();

  for (int i = 0; i < kVersusSlots; ++i) {
    if (!IsOccupied(i)) continue;
    CChara* c = g_VersusCharas[i];
    CChara* opponents[kVersusSlots];
    uint8_t n = OtherFighters(i, true, opponents);
    if (g_VersusSetup.Slots[i].Type == kSlotComputer) {
      static_cast<CComputerChara*>(c)->ControlByAi(opponents, n, stage);
    } else {
      auto* human = static_cast<CPlayerChara*>(c);
      human->ControlFromPad(nullptr, &g_VersusCameras[human->GetPadIndex() ? 1 : 0], opponents, n);
    }
    if (g_VersusSetup.StockMode) RunStockRule(i);
  }

  MoveAllFighters();
  TestShotsAgainstShots(true);

  for (int i = 0; i < kVersusSlots; ++i) {
    if (!IsOccupied(i)) continue;
    CChara* c = g_VersusCharas[i];
    TestShotsAgainstChara(c);
    for (int k = i + 1; k < kVersusSlots; ++k)
      if (IsOccupied(k)) c->ResolveContact(g_VersusCharas[k]);
    c->ResolveStageContact(stage);
  }
  for (int i = 0; i < kVersusSlots; ++i)
    if (IsOccupied(i) && IsHuman(g_VersusSetup.Slots[i].Type)) g_VersusCharas[i]->UpdateChaseCamera(RigOfSlot(i), stage);
  TestShotsAgainstStage(stage);
  return 0;
}

int VersusResultState() {
  CStage* stage = g_VersusStage;
  if (stage) stage->Update();
  UpdateEffects();
  UpdateShots();

  for (int i = 0; i < kVersusSlots; ++i) {
    if (!IsOccupied(i)) continue;
    CChara* c = g_VersusCharas[i];
    if (c->IsBusy()) {
      c->Status.NextAction = 0;
      CameraRig* rig = IsHuman(g_VersusSetup.Slots[i].Type) ? RigOfSlot(i) : nullptr;
      if (c->RunAction(rig, nullptr, 0) && c->Status.ActionState != kCharaOut)
        c->ChangeAnimation(c->Motion[kMotionIdle], 0, 0);
    }
    if (g_VersusTimer >= kResultPoseMs) c->StartMatchEndPose(g_VersusWinner);
    c->UpdateAnimation();
    c->UpdateTimers();
    c->UpdateAim();
    c->SteerChargedShot();
  }

  MoveAllFighters();
  TestShotsAgainstShots(true);
  for (int i = 0; i < kVersusSlots; ++i) {
    if (!IsOccupied(i)) continue;
    CChara* c = g_VersusCharas[i];
    for (int k = i + 1; k < kVersusSlots; ++k)
      if (IsOccupied(k)) c->ResolveContact(g_VersusCharas[k]);
    c->ResolveStageContact(stage);
    if (IsHuman(g_VersusSetup.Slots[i].Type)) c->UpdateChaseCamera(RigOfSlot(i), stage);
  }
  TestShotsAgainstStage(stage);

  if (g_VersusMenuOpen) return UpdateVersusMenu();
  g_VersusTimer += GetFrameMs();
  if (g_VersusTimer >= kResultMenuMs) {
    g_VersusMenuOpen = 1;
    g_VersusTimer = 0;
  }
  return 0;
}
