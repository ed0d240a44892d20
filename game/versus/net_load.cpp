// States 3 and 4 of the network scene: the battle's load inside one update pass while the
// loading indicator thread keeps the screen alive, the wait until every program has loaded,
// and the intro, which only the host runs and announces step by step.
#include <cstring>

#include "engine/app.h"
#include "engine/effect.h"
#include "engine/geometry.h"
#include "engine/texture_slots.h"
#include "game/battle/computer_chara.h"
#include "game/battle/stage.h"
#include "game/fighter/chara_util.h"
#include "game/settings/settings.h"
#include "game/shell/frameloop.h"
#include "game/shell/load_report.h"
#include "game/shell/loader.h"
#include "game/shell/progress.h"
#include "game/shell/unity.h"
#include "game/versus/loading_indicator.h"
#include "game/versus/net_battle.h"
#include "game/versus/net_scene_internal.h"
#include "game/versus/net_senders.h"
#include "platform/os/os.h"
#include "platform/os/window.h"
#include "services/input.h"
#include "services/net.h"
#include "services/sound.h"

namespace {

constexpr uint8_t kMotionIdle = 0;
constexpr uint8_t kMotionIntro = 93;
constexpr uint8_t kPlacedShotType = 110;
constexpr uint16_t kLoadingPictureSlot = 0;
constexpr uint32_t kPeerCheckMs = 200;
const float kRoundSeconds[4] = {100.0f, 150.0f, 200.0f, 300.0f};

bool IsHumanType(uint8_t type) { return type == kNetSlotLocal || type == kNetSlotRemote; }

// Entry `choice` of a slot's own list (or the room's stage list); a choice past the list,
// which the start has already settled, still gets a random entry; 255 for an empty list.
uint8_t PickFromList(const uint8_t* list, uint8_t count, uint8_t choice, uint8_t capacity) {
  if (count > capacity) count = capacity;
  if (count == 0) return 255;
  if (choice < count) return list[choice];
  return list[GameRandom() % count];
}

void PlaceIntroCamera(CChara* c, CameraRig* rig, const CameraKey& key) {
  c->PlaceCameraAround(rig, key.Distance, key.Pitch, key.Yaw, &key.Offset, key.UpFollows, nullptr);
}

// Every human fighter's first target: the first opponent in slot order that is not the most
// recent choice, so two humans start on different opponents.
void ChooseHumanTargets() {
  CChara* recent = nullptr;
  for (int i = 0; i < kNetSlots; ++i) {
    CChara* c = g_NetCharas[i];
    if (!c || !IsHumanType(g_NetRoom.Slots[i].Type)) continue;
    CChara* chosen = nullptr;
    for (int k = 0; k < kNetSlots && !chosen; ++k) {
      CChara* o = g_NetCharas[k];
      if (o && k != i && g_NetRoom.Slots[k].Type != kSlotEmpty && o->GetTeam() != c->GetTeam() && o != recent)
        chosen = o;
    }
    if (chosen) {
      c->SetTarget(chosen);
      recent = chosen;
    } else if (!c->GetTarget() && recent && recent != c) {
      c->SetTarget(recent);
    }
  }
}

// A failed load: inside the loader lock and the game lock. The fighters made so far go with
// ClearNetBattle.
int FailLoad() {
  EndLoadingScreen();
  ReleaseTexture(kLoadingPictureSlot);
  g_NetGameLock.Leave();
  // The scene gives up and the others are told on the way out; this player learns which file
  // to restore.
  ShowLoadFailures("对战无法开始");
  return -1;
}

// What the window queued while this pass waits for the other programs, as the start-up's
// wait does; a quit is held back and queued again once the wait is over.
struct WindowPump {
  bool quit = false;
  int code = 0;
  void Run() {
    plat::Message msg;
    while (plat::PeekWindowMessage(&msg)) {
      if (msg.message == plat::WM_QUIT) {
        quit = true;
        code = int(msg.wParam);
        continue;
      }
      plat::DispatchWindowMessage(msg);
    }
  }
  ~WindowPump() {
    if (quit) plat::PostQuitMessage(code);
  }
};

// Host, with g_NetGameLock held: every remote slot not ready yet is emptied and its link
// closed.
void DropUnloadedPlayers() {
  bool removed = false;
  LockPeers();
  CPeerList* peers = GetPeerList();
  for (int slot = 1; slot < kNetSlots; ++slot) {
    PlayerSlot& s = g_NetRoom.Slots[slot];
    if (s.Type != kNetSlotRemote || s.Ready) continue;
    if (CPeer* p = peers->FindById(int32_t(g_NetSlotPeerIds[slot - 1]))) {
      // Its receive thread still reads the peer: it is asked to stop, and removes the peer
      // and closes the link itself.
      if (p->threadState == 1)
        p->threadState = 2;
      else if (p->threadState == 0)
        peers->Remove(p);
    }
    if (g_NetRoom.HumanCount > 0) --g_NetRoom.HumanCount;
    if (s.Team < kVersusTeams && g_NetRoom.TeamMembers[s.Team] > 0 && --g_NetRoom.TeamMembers[s.Team] == 0 &&
        g_NetRoom.TeamCount > 0)
      --g_NetRoom.TeamCount;
    s.Type = kSlotEmpty;
    removed = true;
  }
  UnlockPeers();
  if (removed) BroadcastRoom();
}

bool HostPeerConnected() {
  LockPeers();
  const CPeer* p = GetPeerList()->FindHost();
  const bool ok = p && p->GetState() == 1;
  UnlockPeers();
  return ok;
}

}  // namespace

void PrepareNetLoadedFlags() {
  for (PlayerSlot& s : g_NetRoom.Slots)
    if (s.Type != kNetSlotRemote) s.Ready = 1;
  g_NetSnapshot.Frame = 0;
  for (int i = 0; i < kNetSlots; ++i) g_NetWatchSlots[i] = uint8_t(i);
  g_NetInputLock.Enter();
  for (int i = 0; i < kNetSlots; ++i) {
    PlayerInput& in = g_NetInputs[i];
    in.pressed = in.held = in.released = 0;
    in.notHeld = 0xFFFF;
    in.stickAngle = -1.0f;
    g_NetInputArrived[i] = 0;
    g_NetInputSequence[i] = 0;
  }
  g_NetInputLock.Leave();
}

void WaitForNetPlayersLoaded() {
  WindowPump pump;
  const uint32_t start = plat::TimeGetTime();
  uint32_t lastCheck = start;
  bool gaveUp = false;
  for (;;) {
    g_NetGameLock.Enter();
    if (CountReadyFromFirst(g_NetRoom) >= g_NetRoom.HumanCount) return;
    const uint32_t now = plat::TimeGetTime();
    if (now - lastCheck >= kPeerCheckMs) {
      CheckNetPeers();
      lastCheck = now;
    }
    if (!gaveUp && now - start >= kNetLoadWaitMs) {
      DropUnloadedPlayers();
      gaveUp = true;
    }
    g_NetGameLock.Leave();
    pump.Run();
    plat::SleepMs(1);
  }
}

bool WaitForNetHostRelease() {
  NetMessage loaded;
  loaded.Type = kNetMsgLoaded;
  g_NetGameLock.Enter();
  loaded.Loaded.Slot = g_NetOwnSlot;
  g_NetGameLock.Leave();
  if (!QueueNetMessage(loaded) || NetFlush() == -1) return false;
  WindowPump pump;
  const uint32_t start = plat::TimeGetTime();
  // The loading set the state to 4 itself; the host's release is the intro's first sub-state.
  while (GetNetSceneState(0) == kNetIntro && GetNetSceneState(1) == 0) {
    if (!HostPeerConnected() || plat::TimeGetTime() - start >= kNetLoadWaitMs) {
      SetNetError(kNetErrorHostLeft);
      break;
    }
    pump.Run();
    plat::SleepMs(1);
  }
  return true;
}

int NetLoadingState() {
  GameState* gs = GetGameState();
  DrawLoadingPicture();
  StartLoadingThread(LoadingScreenThread);
  ClearLoadFailures();

  g_NetGameLock.Enter();
  BattleSetup& r = g_NetRoom;
  SlotTally tally;
  TallyNetSlots(&tally);
  r.HumanCount = tally.HumanCount;
  r.TeamCount = tally.TeamCount;
  std::memcpy(r.TeamMembers, tally.TeamMembers, sizeof r.TeamMembers);
  for (uint8_t& stocks : g_NetTeamStocks) stocks = r.Stocks;
  for (CChara*& c : g_NetCharas) c = nullptr;

  for (int i = 0; i < kNetSlots; ++i) {
    const PlayerSlot& slot = r.Slots[i];
    if (slot.Type == kSlotEmpty) continue;
    CChara* c = slot.Type == kSlotComputer ? static_cast<CChara*>(new CComputerChara) : new CPlayerChara;
    g_NetCharas[i] = c;
    LockLoader();
    const uint8_t id = PickFromList(slot.CharaList, slot.CharaCount, slot.CharaChoice, kSlotCharaListSize);
    const CCharaData* def = id < gs->CharaCount ? GetCharaData(id) : nullptr;
    if (!def || !LoadCharaResources(id)) return FailLoad();
    static_cast<CCharaData&>(*c) = *def;
    UnlockLoader();
  }

  LockLoader();
  const uint8_t stageId = PickFromList(r.StageList, r.StageCount, r.StageChoice, sizeof r.StageList);
  if (stageId >= gs->StageCount || !GetStage(stageId) || !LoadStageResources(stageId)) return FailLoad();
  g_NetStage = GetStage(stageId);
  CStage* stage = g_NetStage;

  // The set-up below still makes device objects, so the indicator thread stays out.
  const uint8_t musicId = PlaySelectableBgm(r.MusicChoice, gs->BuiltinBgmCount);

  for (int i = 0; i < kNetSlots; ++i) {
    CChara* c = g_NetCharas[i];
    const PlayerSlot& slot = r.Slots[i];
    if (!c) continue;
    c->ResetForBattle(1u << i, slot.Team, slot.Colour);
    c->SetBattleHandicap(r.Variant, slot.Handicap, r.MagicRegen, r.AwakeningGain);
    c->CreateAnimInstances();
    c->SetPosition(stage->GetSpawnPosition(uint8_t(i)));
    c->SetRotation(stage->GetSpawnDirection(uint8_t(i)));
    c->ChangeAnimation(c->Motion[kMotionIdle], 1, 1);
    if (slot.Type == kSlotComputer) {
      auto* ai = static_cast<CComputerChara*>(c);
      ai->SetLevelAndHandicap(r.ComputerLevel, r.Variant, slot.Handicap, r.MagicRegen, r.AwakeningGain);
      ai->ChooseProfile();
    } else {
      char name[sizeof slot.Name + 1] = {};
      std::memcpy(name, slot.Name, sizeof slot.Name);
      c->SetPlayerName(name);
      static_cast<CPlayerChara*>(c)->SetPadIndex(uint8_t(slot.Type - 1));
      if (slot.Type == kNetSlotLocal) SetListenerPosition(c->GetPosition(), 0);
    }
  }

  g_NetRoundTimer = r.TimeRule < 4 ? kRoundSeconds[r.TimeRule] : kNoTimeLimit;
  g_NetOutsideCamera = 1;

  if (g_NetIsHost) {
    for (int i = 0; i < kNetSlots; ++i) {
      CChara* c = g_NetCharas[i];
      if (!c) continue;
      g_NetCameraRigs[i] = CameraRig{};
      PlaceIntroCamera(c, &g_NetCameraRigs[i], g_IntroCameraKeys[0]);
    }
    ChooseHumanTargets();
  }

  SetCurrentStage(stage);
  PrepareNetLoadedFlags();
  UnlockLoader();
  g_NetGameLock.Leave();

  SetNetSceneState(kNetIntro);
  g_NetBattleFade = 255;
  g_NetCursor = 0;

  if (g_NetIsHost) {
    WaitForNetPlayersLoaded();
    // The placed shots' effects are device objects: the indicator still draws.
    LockLoader();
    ScatterPlacedShots(stage, g_NetCharas, kNetSlots, r.PlacedItems, kPlacedShotType);
    UnlockLoader();
    g_NetGameLock.Leave();
    SendSceneState(1, 1);
  } else if (!WaitForNetHostRelease()) {
    StopLoadingScreen();
    ReleaseTexture(kLoadingPictureSlot);
    return -1;
  }

  StopLoadingScreen();
  ReleaseTexture(kLoadingPictureSlot);
  PlayStreamSound(kBattleMusic, 0, BattleBgmLoopStart(musicId));
  return 0;
}

// ---- state 4 ----------------------------------------------------------------------------

namespace {

void PlayAnnouncer(uint16_t sound) {
  PlaySoundVoice(sound, 0, 0, true);
  CChara* first = g_NetCharas[0];
  BroadcastPlaySound(sound, 0, first ? first->GetPosition() : nullptr, 0, 0);
}

void HostIntro() {
  const BattleSetup& r = g_NetRoom;
  switch (GetNetSceneState(1)) {
    case 0:
      if (!FadeOutStep(&g_NetBattleFade, &g_NetTimer, 15)) return;
      // Every other program hears its own fighter's voice 0 through the echo.
      if (CChara* own = g_NetCharas[0]) own->PlayVoice(0);
      for (CChara* c : g_NetCharas)
        if (c && c->Motion[kMotionIntro]) c->ChangeAnimation(c->Motion[kMotionIntro], 0, 0);
      AnnounceNetState(1, 1);
      return;
    case 1: {
      g_NetTimer += GetFrameMs();
      const float t = float(g_NetTimer) / 1000.0f;
      CameraKey key;
      InterpolateCameraKeys(g_IntroCameraKeys, kIntroCameraKeyCount, t, &key);
      for (int i = 0; i < kNetSlots; ++i) {
        CChara* c = g_NetCharas[i];
        if (!c || r.Slots[i].Type == kSlotEmpty) continue;
        PlaceIntroCamera(c, &g_NetCameraRigs[i], key);
        c->UpdateWeaponAppearance(t);
      }
      g_NetInputLock.Enter();
      const bool pressed = g_NetInputs[0].pressed != 0;
      g_NetInputLock.Leave();
      if (t < kIntroFlightSeconds && !pressed) return;
      g_NetTimer = 0;
      if (CChara* own = g_NetCharas[0]) own->StopVoiceSound(0);
      AnnounceNetState(1, 2);
      return;
    }
    case 2:
      if (!FadeInStep(&g_NetBattleFade, &g_NetTimer, 15)) return;
      g_NetCursor = uint32_t(GameRandom() % 16);
      PlayAnnouncer(uint16_t(kFirstReadyCall + g_NetCursor));
      for (int i = 0; i < kNetSlots; ++i) {
        CChara* c = g_NetCharas[i];
        if (!c || r.Slots[i].Type == kSlotEmpty) continue;
        g_NetCameraRigs[i].Angles.y = c->GetRotation()->y;
        c->SnapChaseCamera(&g_NetCameraRigs[i], g_NetStage);
        c->ChangeAnimation(c->Motion[kMotionIdle], 1, 0);
        c->UpdateWeaponAppearance(-1.0f);
      }
      g_NetOutsideCamera = 0;
      AnnounceNetState(1, 3);
      return;
    case 3:
      if (FadeOutStep(&g_NetBattleFade, &g_NetTimer, 15)) AnnounceNetState(1, 4);
      return;
    case 4:
      g_NetTimer += GetFrameMs();
      if (g_NetTimer < kGoCallMs) return;
      PlayAnnouncer(uint16_t(kFirstGoCall + g_NetCursor));
      AnnounceNetState(1, 5);
      return;
    case 5:
      g_NetTimer += GetFrameMs();
      if (g_NetTimer < kBattleStartMs) return;
      g_NetTimer = 0;
      g_NetCursor = 0;
      AnnounceNetState(0, kNetBattle);
      return;
    default:
      return;
  }
}

}  // namespace

int NetIntroState() {
  if (g_NetStage) g_NetStage->Update();
  g_NetGameLock.Enter();
  UpdateEffects();
  for (int i = 0; i < kNetSlots; ++i) {
    CChara* c = g_NetCharas[i];
    if (!c || g_NetRoom.Slots[i].Type == kSlotEmpty) continue;
    c->UpdateStatus(0);
    c->UpdateAnimation();
    c->UpdateBoneFrames();
  }
  if (g_NetIsHost) HostIntro();
  UpdateChatMacroKeys();
  g_NetGameLock.Leave();
  return 0;
}
