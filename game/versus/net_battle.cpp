// States 5 and 6 of the network scene: the battle step (the host simulates, a joining program
// sends its pad and animates from the snapshots), each program's own round end, and the
// result with the host's menu and the way back to the selection, the lobby or a rematch.
#include <cstring>

#include "engine/app.h"
#include "engine/effect.h"
#include "engine/geometry.h"
#include "game/battle/computer_chara.h"
#include "game/battle/shot.h"
#include "game/battle/stage.h"
#include "game/shell/exit_dialog.h"
#include "game/shell/frameloop.h"
#include "game/shell/menu_draw.h"
#include "game/shell/startup.h"
#include "game/versus/net_battle.h"
#include "game/versus/net_scene_internal.h"
#include "game/versus/net_senders.h"
#include "services/input.h"
#include "services/net.h"
#include "services/sound.h"

uint8_t g_NetWinner = kNoWinner;
uint8_t g_NetWatchSlots[kNetSlots] = {0, 1, 2, 3};

namespace {

constexpr uint8_t kCharaOut = 16;
constexpr uint8_t kMotionIdle = 0;
constexpr InputBits kInputButton2 = kInputButton1 << 1;

void PlayMenuSound(uint16_t slot) { PlaySoundVoice(slot, 0, 0, true); }

uint16_t PadPressed() {
  const PlayerInput* in = GetPlayerInput(0);
  return in ? in->pressed : 0;
}

bool IsOccupied(int i) { return g_NetCharas[i] && g_NetRoom.Slots[i].Type != kSlotEmpty; }

// The fighters of the other occupied slots in slot order: those of other teams only, or
// (laterOnly) every fighter of a later slot.
uint8_t OtherFighters(int i, bool opponentsOnly, bool laterOnly, CChara** out) {
  uint8_t n = 0;
  for (int k = laterOnly ? i + 1 : 0; k < kNetSlots; ++k) {
    if (k == i || !IsOccupied(k)) continue;
    if (opponentsOnly && g_NetCharas[k]->GetTeam() == g_NetCharas[i]->GetTeam()) continue;
    out[n++] = g_NetCharas[k];
  }
  return n;
}

bool IsTeamAlive(uint8_t team) {
  const BattleSetup& r = g_NetRoom;
  if (r.StockMode) return r.TeamMembers[team] > 0 && g_NetTeamStocks[team] > 0;
  for (int i = 0; i < kNetSlots; ++i) {
    CChara* c = g_NetCharas[i];
    if (!IsOccupied(i) || c->GetTeam() != team) continue;
    if (c->Status.Life > 0 && c->Status.ActionState != kCharaOut) return true;
  }
  return false;
}

int CountAliveTeams(uint8_t* last) {
  int n = 0;
  for (uint8_t t = 0; t < kVersusTeams; ++t)
    if (IsTeamAlive(t)) {
      ++n;
      *last = t;
    }
  return n;
}

void CountDownRound() {
  if (g_NetRoundTimer > 0 && g_NetRoundTimer < 999.0f) {
    g_NetRoundTimer -= GetFrameSeconds();
    if (g_NetRoundTimer < 0) g_NetRoundTimer = 0;
  }
}

// Set once the round's end has been kept (winner, win counts, music); the battle clears it.
bool g_NetRoundEnded = false;

// The host ends its round from its own timer and fighters and announces it; a joining program
// ends its round on that word, from its fighters as the host's records left them, so that
// every program ends the round at the host's moment and with its winner.
void EndRound() {
  g_NetRoundEnded = true;
  g_NetTimer = 0;
  g_NetConfirmOpen = 0;
  g_NetConfirmDecided = 0;
  // The state alone: a result choice of the host that came in meanwhile stays to be followed.
  g_NetStateLock.Enter();
  g_NetState = kNetResult;
  g_NetStateLock.Leave();
  if (g_NetIsHost) SendSceneState(0, kNetResult);
  g_NetWinner = GetNetWinner();
  FadeSoundVoice(kBattleMusic, 0, kSoundFadeDown, 0, -10000, 100);
  bool ownWon = false;
  for (int i = 0; i < kNetSlots; ++i) {
    if (!IsOccupied(i) || g_NetCharas[i]->GetTeam() != g_NetWinner) continue;
    if (g_NetWinCounts[i] < 99) ++g_NetWinCounts[i];
    if (g_NetRoom.Slots[i].Type == kNetSlotLocal) ownWon = true;
  }
  if (ownWon)
    PlayStreamSound(kVictoryMusic, 0, kVictoryLoopStart);
  else
    PlayStreamSound(kDefeatMusic, 0, kDefeatLoopStart);
}

// Stock mode: a fighter that is out comes back once its state timer has run out, for one of
// its team's stocks; the last stock takes the whole team out instead. True when a stock went.
bool RunStockRule(int i) {
  CChara* c = g_NetCharas[i];
  const uint8_t team = c->GetTeam();
  if (team >= kVersusTeams) return false;
  uint8_t& stocks = g_NetTeamStocks[team];
  if (c->Status.ActionState != kCharaOut || c->Status.StateTimer > 0 || stocks == 0) return false;
  if (stocks > 1) {
    c->RespawnAtRandomPoint(g_NetStage);
  } else {
    for (int k = 0; k < kNetSlots; ++k)
      if (k != i && IsOccupied(k) && g_NetCharas[k]->GetTeam() == team) g_NetCharas[k]->KnockOut();
  }
  --stocks;
  return true;
}

void SendTeamStocks() {
  NetMessage m;
  m.Type = kNetMsgTeamStocks;
  std::memcpy(m.TeamStocks.Stocks, g_NetTeamStocks, sizeof m.TeamStocks.Stocks);
  QueueNetMessage(m);
}

void ClearOwnInput() {
  g_NetInputLock.Enter();
  PlayerInput& in = g_NetInputs[g_NetOwnSlot < kNetSlots ? g_NetOwnSlot : 0];
  in.pressed = in.held = in.released = 0;
  in.notHeld = 0xFFFF;
  g_NetInputLock.Leave();
}

}  // namespace

void UpdateNetWatchSlots() {
  for (int i = 0; i < kNetSlots; ++i) {
    const uint8_t type = g_NetRoom.Slots[i].Type;
    if (!IsOccupied(i) || (type != kNetSlotLocal && type != kNetSlotRemote)) continue;
    const CChara* c = g_NetCharas[i];
    const bool out = c->Status.Life <= 0 || c->Status.ActionState == kCharaOut;
    if (out && (g_NetInputs[i].pressed & kNetLockOnBit))
      g_NetWatchSlots[i] = NextNetWatchSlot(g_NetRoom, i, g_NetWatchSlots[i]);
  }
}

namespace {

void HostBattleStep() {
  CStage* stage = g_NetStage;
  if (stage) stage->Update();
  UpdateEffects();
  UpdateShots();

  g_NetInputLock.Enter();
  UpdateNetWatchSlots();
  bool stocksChanged = false;
  for (int i = 0; i < kNetSlots; ++i) {
    if (!IsOccupied(i)) continue;
    CChara* c = g_NetCharas[i];
    CChara* opponents[kNetSlots];
    const uint8_t n = OtherFighters(i, true, false, opponents);
    if (g_NetRoom.Slots[i].Type == kSlotComputer) {
      static_cast<CComputerChara*>(c)->ControlByAi(opponents, n, stage);
    } else {
      static_cast<CPlayerChara*>(c)->ControlFromPad(&g_NetInputs[i], &g_NetCameraRigs[i], opponents, n);
      g_NetInputArrived[i] = 0;
    }
    if (g_NetRoom.StockMode && RunStockRule(i)) stocksChanged = true;
  }
  g_NetInputLock.Leave();
  if (stocksChanged) SendTeamStocks();

  for (int i = 0; i < kNetSlots; ++i) {
    if (!IsOccupied(i)) continue;
    CChara* others[kNetSlots];
    const uint8_t n = OtherFighters(i, false, false, others);
    g_NetCharas[i]->MoveAndClampToStage(others, n, stage);
  }
  TestShotsAgainstShots(true);
  for (int i = 0; i < kNetSlots; ++i) {
    if (!IsOccupied(i)) continue;
    CChara* c = g_NetCharas[i];
    TestShotsAgainstChara(c);
    for (int k = i + 1; k < kNetSlots; ++k)
      if (IsOccupied(k)) c->ResolveContact(g_NetCharas[k]);
    c->ResolveStageContact(stage);
  }
  for (int i = 0; i < kNetSlots; ++i)
    if (IsOccupied(i)) g_NetCharas[i]->UpdateChaseCamera(&g_NetCameraRigs[i], stage);
  TestShotsAgainstStage(stage);
}

// A joining program's own pass between snapshots: shots, effects, gauges, aim and animation;
// hits on others are the host's to decide.
void JoinerFrame(bool ownShots) {
  CStage* stage = g_NetStage;
  if (stage) stage->Update();
  UpdateEffects();
  UpdateShots();
  for (int i = 0; i < kNetSlots; ++i) {
    if (!IsOccupied(i)) continue;
    CChara* c = g_NetCharas[i];
    c->UpdateStatus(1);
    c->UpdateAim();
    c->SteerChargedShot();
    if (c->IsFreeToAct()) {
      c->UpdateAnimation();
      c->UpdateBoneFrames();
    }
  }
  TestShotsAgainstShots(false);
  if (ownShots)
    for (int i = 0; i < kNetSlots; ++i)
      if (g_NetCharas[i]) TestOwnShotsAgainstChara(g_NetCharas[i]);
  TestShotsAgainstStage(stage);
}

// A joining program follows the host's result choice: 3 the selection, 5 the lobby, 4 a
// rematch. True when it did.
bool FollowHostChoice(uint8_t sub) {
  uint8_t to;
  switch (sub) {
    case 3: to = kNetSelect; break;
    case 5: to = kNetLobby; break;
    case 4: to = kNetLoading; break;
    default: return false;
  }
  if (IsExitDialogOpen()) CloseExitDialog();
  g_NetConfirmOpen = 0;
  ClearNetBattle();
  ResetBattleResources();
  g_NetMenuFade = 0;
  g_NetTimer = 0;
  SetNetSceneState(to);
  return true;
}

// Host: the faded-out result's choice is carried out on every program.
int CarryOutHostChoice() {
  const uint8_t code = kNetResultMenuCodes[g_NetCursor < 4 ? g_NetCursor : 1];
  if (code == kMenuLeave) return -1;
  g_NetGameLock.Enter();
  if (code == kMenuRematch) {
    RedrawNetRandomChoices();
  } else {
    RestoreNetRandomChoices();
  }
  // A Loaded sent before the next loading takes the lock counts from here on.
  ClearNetReadyFields();
  g_NetGameLock.Leave();
  BroadcastRoom();
  ClearNetBattle();
  ResetBattleResources();
  g_NetMenuFade = 0;
  g_NetTimer = 0;
  g_NetCursor = 0;
  g_NetRow = 0;
  g_NetKeyGuard = 0;
  if (code == kMenuRematch) {
    AnnounceNetState(1, 4);
    SetNetSceneState(kNetLoading);
  } else if (code == kMenuBackToSelect) {
    AnnounceNetState(1, 3);
    SetNetSceneState(kNetSelect);
  } else {
    AnnounceNetState(1, 5);
    SetNetSceneState(kNetLobby);
    NetListen();
  }
  return 0;
}

void HostResultFrame() {
  CStage* stage = g_NetStage;
  if (stage) stage->Update();
  UpdateEffects();
  UpdateShots();
  for (int i = 0; i < kNetSlots; ++i) {
    if (!IsOccupied(i)) continue;
    CChara* c = g_NetCharas[i];
    if (c->IsBusy()) {
      c->Status.NextAction = 0;
      if (c->RunAction(&g_NetCameraRigs[i], nullptr, 0) && c->Status.ActionState != kCharaOut)
        c->ChangeAnimation(c->Motion[kMotionIdle], 0, 0);
    }
    if (g_NetTimer >= kResultPoseMs) c->StartMatchEndPose(g_NetWinner);
    c->UpdateAnimation();
    c->UpdateTimers();
    c->UpdateAim();
    c->SteerChargedShot();
  }
  for (int i = 0; i < kNetSlots; ++i) {
    if (!IsOccupied(i)) continue;
    CChara* later[kNetSlots];
    const uint8_t n = OtherFighters(i, false, true, later);
    g_NetCharas[i]->MoveAndClampToStage(later, n, stage);
  }
  TestShotsAgainstShots(true);
  for (int i = 0; i < kNetSlots; ++i) {
    if (!IsOccupied(i)) continue;
    CChara* c = g_NetCharas[i];
    for (int k = i + 1; k < kNetSlots; ++k)
      if (IsOccupied(k)) c->ResolveContact(g_NetCharas[k]);
    c->ResolveStageContact(stage);
    c->UpdateChaseCamera(&g_NetCameraRigs[i], stage);
  }
  TestShotsAgainstStage(stage);
}

}  // namespace

// ---- tally and the round's end ------------------------------------------------------------

SlotTally* TallyNetSlots(SlotTally* tally) {
  *tally = SlotTally{};
  g_NetGameLock.Enter();
  for (const PlayerSlot& slot : g_NetRoom.Slots) {
    if (slot.Type == kSlotEmpty) continue;
    ++tally->OccupiedCount;
    ++tally->HumanCount;
    if (slot.Team < kVersusTeams && tally->TeamMembers[slot.Team]++ == 0) ++tally->TeamCount;
  }
  g_NetGameLock.Leave();
  return tally;
}

bool IsNetRoundOver() {
  uint8_t last = kNoWinner;
  return CountAliveTeams(&last) <= 1 || g_NetRoundTimer <= 0;
}

uint8_t GetNetWinner() {
  uint8_t last = kNoWinner;
  const int alive = CountAliveTeams(&last);
  if (alive == 0) return kNoWinner;
  if (alive == 1) return last;
  if (!g_NetRoom.StockMode) return kNoWinner;
  uint8_t best = kNoWinner;
  int most = -1;
  bool tie = false;
  for (uint8_t t = 0; t < kVersusTeams; ++t) {
    if (!IsTeamAlive(t)) continue;
    const int stocks = g_NetTeamStocks[t];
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

// ---- state 5 --------------------------------------------------------------------------------

int NetBattleState() {
  const bool host = g_NetIsHost != 0;
  if (!host && FollowHostChoice(GetNetSceneState(1))) return 0;
  if (IsExitDialogOpen() || g_NetConfirmOpen) ClearOwnInput();
  if (g_NetConfirmOpen) {
    if (UpdateNetConfirm() == -1) {
      // Everyone into the result, and the host's result straight back to the lobby.
      g_NetGameLock.Enter();
      AnnounceNetState(0, kNetResult);
      SetNetSubState(1);
      g_NetCursor = 1;
      g_NetRow = 0;
      g_NetKeyGuard = 0;
      g_NetTimer = kNetResultDoneMs;
      g_NetGameLock.Leave();
      return 0;
    }
  } else if (IsExitDialogOpen()) {
    if (UpdateExitDialog() == -1) return -1;
  } else if (IsKeyDown(kKeyEscape)) {
    OpenExitDialog();
  } else if (host && (PadPressed() & kInputButton10)) {
    g_NetConfirmTimer = 300;
    g_NetConfirmDecided = 0;
    g_NetConfirmChoice = 1;
    g_NetConfirmOpen = 1;
  }

  g_NetGameLock.Enter();
  g_NetRoundEnded = false;
  if (host) {
    CountDownRound();
    if (IsNetRoundOver())
      EndRound();
    else
      HostBattleStep();
    UpdateChatMacroKeys();
    g_NetGameLock.Leave();
    return 0;
  }

  if (GetFrameTick()) {
    g_NetInputLock.Enter();
    const bool sent = SendInput();
    g_NetInputLock.Leave();
    if (!sent) {
      g_NetGameLock.Leave();
      return -1;
    }
  }
  CountDownRound();
  JoinerFrame(true);
  UpdateChatMacroKeys();
  g_NetGameLock.Leave();
  return 0;
}

// ---- state 6 --------------------------------------------------------------------------------

int NetResultState() {
  const bool host = g_NetIsHost != 0;
  const uint8_t sub = GetNetSceneState(1);
  if (!IsExitDialogOpen() && sub != 0) {
    if (!host) {
      FollowHostChoice(sub);
      return 0;
    }
    if (!FadeInStep(&g_NetBattleFade, &g_NetTimer, 15)) return 0;
    return CarryOutHostChoice();
  }

  if (!host) {
    if (IsExitDialogOpen()) {
      if (UpdateExitDialog() == -1) return -1;
    } else if (IsKeyDown(kKeyEscape)) {
      OpenExitDialog();
    }
    g_NetGameLock.Enter();
    // The host's word has brought the result: the round's end is kept here once. (An abort
    // brings it too, with a round that is not over: nothing to keep then.)
    if (!g_NetRoundEnded && IsNetRoundOver()) EndRound();
    JoinerFrame(false);
    UpdateChatMacroKeys();
    g_NetGameLock.Leave();
    return 0;
  }

  g_NetGameLock.Enter();
  HostResultFrame();
  if (!IsExitDialogOpen()) {
    if (g_NetTimer <= kNetResultMenuMs)
      g_NetTimer += GetFrameMs();
    else
      UpdateNetResultMenu();
  }
  UpdateChatMacroKeys();
  g_NetGameLock.Leave();
  return 0;
}

// ---- the host's result menu ----------------------------------------------------------------

int UpdateNetResultMenu() {
  const uint16_t pressed = PadPressed();
  const uint32_t ms = GetFrameMs();
  if (g_NetKeyGuard == 0) {
    if (g_NetTimer < kNetResultListOpenMs) {
      g_NetTimer += ms;
      return 0;
    }
    if ((pressed & kInputUp) && g_NetCursor > 0) {
      --g_NetCursor;
      PlayMenuSound(kSoundCursor);
    } else if ((pressed & kInputDown) && g_NetCursor < 3) {
      ++g_NetCursor;
      PlayMenuSound(kSoundCursor);
    }
    if (pressed & kInputButton1) {
      g_NetTimer = kNetResultListOpenMs;
      g_NetKeyGuard = kNetItemChosen;
      PlayMenuSound(kSoundDecide);
    }
    return 0;
  }
  if (g_NetKeyGuard == kNetItemChosen) {
    if (g_NetTimer < kNetResultBoxFromMs) {
      g_NetTimer += ms;
      if (g_NetTimer >= kNetResultBoxFromMs) g_NetRow = 1;
      return 0;
    }
    if (g_NetTimer < kNetResultBoxOpenMs) {
      g_NetTimer += ms;
      return 0;
    }
    if ((pressed & kInputUp) && g_NetRow != 1) {
      g_NetRow = 1;
      PlayMenuSound(kSoundCursor);
    } else if ((pressed & kInputDown) && g_NetRow != 2) {
      g_NetRow = 2;
      PlayMenuSound(kSoundCursor);
    }
    if (pressed & (kInputButton1 | kInputButton2)) {
      if (!(pressed & kInputButton1)) g_NetRow = 2;
      g_NetTimer = kNetResultBoxOpenMs;
      g_NetKeyGuard = kNetAnswerGiven;
      PlayMenuSound(kSoundDecide);
    }
    return 0;
  }
  if (g_NetTimer < kNetResultDoneMs) {
    g_NetTimer += ms;
    if (g_NetTimer < kNetResultDoneMs) return 0;
  }
  if (g_NetRow == 1) {
    SetNetSubState(1);
  } else {
    g_NetTimer = kNetResultMenuMs;
  }
  g_NetKeyGuard = 0;
  g_NetRow = 0;
  return 0;
}

versus_layout::PanelPhase NetResultMenuPhase(uint32_t t, uint32_t guard) {
  if (t <= kNetResultMenuMs) return versus_layout::PanelPhase{false, false, 0, 0, 0};
  return versus_layout::LayoutMenuPhase(t - kNetResultMenuMs, guard >= kNetItemChosen, guard >= kNetAnswerGiven);
}
