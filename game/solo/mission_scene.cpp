// The mission scene's globals, task callbacks, select and loading states and the menu
// outcomes. The intro, battle and result states are in mission_battle.cpp, the draw callback
// with the screens in mission_draw.cpp.
#include "game/solo/mission_scene.h"

#include <cmath>
#include <cstdlib>

#include "engine/app.h"
#include "engine/effect.h"
#include "engine/geometry.h"
#include "engine/pack.h"
#include "engine/task.h"
#include "engine/textcache.h"
#include "engine/textreader.h"
#include "engine/texture_slots.h"
#include "game/battle/computer_chara.h"
#include "game/battle/shot.h"
#include "game/battle/stage.h"
#include "game/fighter/chara.h"
#include "game/settings/settings.h"
#include "game/shell/exit_dialog.h"
#include "game/shell/load_report.h"
#include "game/shell/loader.h"
#include "game/shell/options.h"
#include "game/shell/progress.h"
#include "game/shell/scene.h"
#include "game/shell/startup.h"
#include "game/shell/unity.h"
#include "game/solo/mission_entry.h"
#include "game/versus/loading_indicator.h"
#include "game/versus/versus_scene.h"
#include "services/input.h"
#include "services/sound.h"

MissionScene g_MissionScene;
CChara* g_MissionCharas[kMaxMissionCharas];
MissionData g_MissionData;
uint8_t g_MissionState;
uint8_t g_MissionSubState;
CameraRig g_MissionCamera;

namespace {

constexpr uint8_t kMotionIdle = 0;
constexpr uint16_t kLoadingPictureSlot = 0;
constexpr InputBits kInputButton2 = kInputButton1 << 1;
constexpr uint8_t kKeyEscape = 0x01;
constexpr const char* kSelectSheet = "Texture\\Battle\\Select_07.dds";

void ResetValues() {
  g_MissionScene.MenuOpen = 0;
  g_MissionScene.Timer = 0;
  g_MissionScene.TimeLeft = 0;
  g_MissionScene.Cursor = 0;
  g_MissionScene.ListTop = 0;
  g_MissionScene.ItemChosen = 0;
  g_MissionScene.ChoiceMade = 0;
  g_MissionSubState = 0;
  g_MissionScene.Fade = 0;
}

}  // namespace

const MissionStateHandler g_MissionStateTable[kMissionStateCount] = {
    MissionSelectState, MissionLoadingState, MissionIntroState, MissionBattleState, MissionResultState,
};

// ---- the task -------------------------------------------------------------------------------

int InitMissionScene() {
  g_MissionState = kMissionSelect;
  g_MissionSubState = 0;
  g_MissionCamera = CameraRig{};
  for (CChara*& c : g_MissionCharas) c = nullptr;
  FreeMissionData(&g_MissionData);
  g_MissionData = MissionData{};
  g_MissionScene = MissionScene{};
  LoadTextureFromPack(&GetPackFiles()[kPackGameData], kSelectSheet, kMissionSelectTexture);
  AddTask(1, UpdateMissionScene, ReleaseMissionScene, DrawMissionScene);
  return 1;
}

int UpdateMissionScene(TaskNode* node) {
  UpdateInput();
  if (g_MissionState >= kMissionStateCount || g_MissionStateTable[g_MissionState]() != -1) return 0;
  // The destroy callback runs at the start of the next pass, before the title loads.
  node->state = kTaskRemove;
  ChangeScene(kSceneTitle);
  return 0;
}

int ReleaseMissionScene(TaskNode*) {
  ClearMissionBattle();
  ResetBattleResources();
  ReleaseTexture(kMissionSelectTexture);
  FreeMissionData(&g_MissionData);
  return 0;
}

void ClearMissionBattle() {
  StopAllSounds(true);
  ClearShots();
  DestroyAllEffects();
  for (int i = 0; i < kMaxMissionCharas; ++i) {
    CChara* c = g_MissionCharas[i];
    if (!c) continue;
    SetListenerPosition(nullptr, uint8_t(i));
    c->Destroy();
    delete c;
    g_MissionCharas[i] = nullptr;
  }
  if (g_MissionScene.Stage) g_MissionScene.Stage->ReleaseResources();
  g_MissionScene.Stage = nullptr;
  SetCurrentStage(nullptr);
  ResetValues();
}

// ---- the select list -------------------------------------------------------------------------

int MissionLastRow(uint32_t cleared, uint32_t count) {
  if (count == 0) return -1;
  return int(cleared < count - 1 ? cleared : count - 1);
}

void MissionCursorUp(uint32_t* cursor, uint32_t* top, uint32_t last) {
  if (*cursor > 0) {
    --*cursor;
    if (*cursor < *top) *top = *cursor;
    return;
  }
  *cursor = last;
  if (*cursor >= *top + kMissionListRows) *top = *cursor - (kMissionListRows - 1);
}

void MissionCursorDown(uint32_t* cursor, uint32_t* top, uint32_t last) {
  if (*cursor < last) {
    ++*cursor;
    if (*cursor >= *top + kMissionListRows) *top = *cursor - (kMissionListRows - 1);
    return;
  }
  *cursor = 0;
  *top = 0;
}

namespace {

// The mission under the cursor into g_MissionData; false when its entry cannot be found or
// read, or its body is refused.
bool ReadChosenMission() {
  GameState* gs = GetGameState();
  const uint32_t row = g_MissionScene.Cursor;
  if (!gs->MissionTable || row >= gs->MissionCount) return false;
  const CPackFile& pack = GetPackFiles()[kPackMissionData];
  const PackEntry* entry = pack.FindEntry(gs->MissionTable[row].FileName);
  if (!entry) return false;
  uint8_t* bytes = pack.ReadEntry(entry);
  if (!bytes) return false;
  g_MissionData.MissionNumber = row;
  CTextReader reader;
  const bool ok = reader.SetText(bytes, int(entry->size)) && ReadMissionData(&reader, &g_MissionData) == 1;
  reader.FreeText();
  free(bytes);
  return ok;
}

int ChooseMission() {
  if (IsExitDialogOpen()) {
    if (UpdateExitDialog() == -1) g_MissionSubState = kMissionLeave;
    return 0;
  }
  const GameState* gs = GetGameState();
  const PlayerInput* p1 = GetPlayerInput(0);
  const uint16_t pressed = p1 ? p1->pressed : 0;
  const int last = MissionLastRow(gs->MissionProgressCount, gs->MissionCount);
  // With no missions there is nothing to move to or choose: only leaving works.
  if (last >= 0) {
    if (pressed & kInputUp) {
      MissionCursorUp(&g_MissionScene.Cursor, &g_MissionScene.ListTop, uint32_t(last));
      PlaySoundVoice(kSoundCursor, 0, 0, true);
    } else if (pressed & kInputDown) {
      MissionCursorDown(&g_MissionScene.Cursor, &g_MissionScene.ListTop, uint32_t(last));
      PlaySoundVoice(kSoundCursor, 0, 0, true);
    }
  }
  if ((pressed & kInputButton1) && last >= 0)
    g_MissionSubState = kMissionRead;
  else if (pressed & kInputButton2)
    g_MissionSubState = kMissionLeave;
  else if (IsKeyDown(kKeyEscape))
    OpenExitDialog();
  return 0;
}

}  // namespace

int MissionSelectState() {
  const float turn = 20.0f * GetFrameSeconds();
  g_BackdropDiscs[0].angles.z += turn;
  g_BackdropDiscs[1].angles.z -= turn;
  MissionScene& s = g_MissionScene;

  switch (g_MissionSubState) {
    case kMissionFadeIn:
      if (s.MusicOn == 0) {
        FadeSoundVoice(kSelectMusic, 0, kSoundFadeUp, -10000, 0, 500);
        PlayStreamSound(kSelectMusic, 0, kSelectMusicLoopStart);
        s.MusicOn = 1;
      }
      if (FadeInStep(&s.Fade, &s.Timer, 15)) g_MissionSubState = kMissionChoosing;
      if (s.MusicOn < s.Fade) s.MusicOn = s.Fade;
      return 0;
    case kMissionChoosing:
      return ChooseMission();
    case kMissionRead: {
      const bool black = FadeOutStep(&s.Fade, &s.Timer, 15);
      s.MusicOn = s.Fade;
      if (!black) return 0;
      StopSound(kSelectMusic);
      // A mission that cannot be read or played goes back to choosing, not to a black screen.
      if (!ReadChosenMission()) {
        g_MissionSubState = kMissionFadeIn;
        return 0;
      }
      s.Cursor = 0;
      s.ListTop = 0;
      g_MissionSubState = 0;
      g_MissionState = kMissionLoading;
      return 0;
    }
    case kMissionLeave: {
      const bool black = FadeOutStep(&s.Fade, &s.Timer, 15);
      s.MusicOn = s.Fade;
      return black ? -1 : 0;
    }
    default:
      return 0;
  }
}

// ---- state 1 --------------------------------------------------------------------------------

CVector3 MissionCirclePoint(int i, uint8_t onField) {
  const float degrees = onField ? 360.0f / float(onField) * float(i) : 0.0f;
  const float r = degrees * 3.14159265f / 180.0f;
  return CVector3(kMissionCircleRadius * std::sin(r), 0.0f, kMissionCircleRadius * std::cos(r));
}

namespace {

int FailLoad() {
  EndLoadingScreen();
  ReleaseTexture(kLoadingPictureSlot);
  // The scene gives up and goes back to the title; the player learns which file to restore.
  ShowLoadFailures("对战无法开始");
  return -1;
}

void PlaceFighter(CChara* c, int i, const StageCharaEntry& e, CStage* stage) {
  const MissionData& d = g_MissionData;
  if (d.OnFieldCount >= kMissionCrowd && d.Kind == kMissionDefeatAll) {
    const CVector3 p = MissionCirclePoint(i, d.OnFieldCount);
    c->SetPosition(&p);
    const CVector3 toCentre(-p.x, 0.0f, -p.z);
    c->TurnYawToward(&toCentre, 0.0f);
  } else {
    c->SetPosition(&e.BattlePosition);
    c->SetRotation(&e.BattleRotation);
  }
  c->SetOnField(i < d.OnFieldCount ? 1 : 0);
  c->ChangeAnimation(c->Motion[kMotionIdle], 1, 1);
  if (i > 0) {
    auto* ai = static_cast<CComputerChara*>(c);
    ai->SetLevelAndHandicap(e.AiLevel, e.NoLimit, e.DamageTakenLevel, e.MagicRegenLevel, e.AwakeningGainLevel);
    ai->ChooseProfile();
    if (e.DisabledActions == kMissionNearCentre)
      c->PlaceAtRandomPointNearCentre(stage);
    else if (d.OnFieldCount >= kMissionCrowd && d.Kind == kMissionDefeatMany)
      c->PlaceAtRandomPoint(stage);
  } else {
    static_cast<CPlayerChara*>(c)->SetPadIndex(0);
    SetListenerPosition(c->GetPosition(), 0);
    if (e.DisabledActions == kMissionWeakPlayer) {
      c->Status.Life = float(c->MaxLife / 6 - 1);
      c->Status.RedLife = c->Status.Life;
    }
  }
}

}  // namespace

int MissionLoadingState() {
  MissionData& d = g_MissionData;
  ClearLoadFailures();
  DrawLoadingPicture();
  StartLoadingThread(LoadingScreenThread);
  for (CChara*& c : g_MissionCharas) c = nullptr;

  const int count = d.Fighters ? d.CharaCount : 0;
  for (int i = 0; i < count && i < kMaxMissionCharas; ++i) {
    CChara* c = i == 0 ? static_cast<CChara*>(new CPlayerChara) : new CComputerChara;
    g_MissionCharas[i] = c;
    LockLoader();
    const uint8_t id = d.Fighters[i].CharaId;
    const CCharaData* def = GetCharaData(id);
    if (!def || !LoadCharaResources(id)) return FailLoad();
    static_cast<CCharaData&>(*c) = *def;
    UnlockLoader();
  }
  if (!g_MissionCharas[0]) {
    LockLoader();
    return FailLoad();
  }

  LockLoader();
  if (!GetStage(d.Stage) || !LoadStageResources(d.Stage)) return FailLoad();
  CStage* stage = GetStage(d.Stage);
  g_MissionScene.Stage = stage;
  // The set-up below still makes device objects (animation instances, shots' effects, the
  // music's buffer), so the indicator thread stays out until it is done.
  const uint8_t musicId = PlayBattleBgm(d.Bgm, 16);

  for (int i = 0; i < count; ++i) {
    CChara* c = g_MissionCharas[i];
    const StageCharaEntry& e = d.Fighters[i];
    c->ResetForBattle(1u << i, e.Team, e.Costume);
    c->SetBattleHandicap(e.NoLimit, e.DamageTakenLevel, e.MagicRegenLevel, e.AwakeningGainLevel);
    c->SetDisabledActions(e.DisabledActions);
    c->CreateAnimInstances();
    PlaceFighter(c, i, e, stage);
  }

  CChara* player = g_MissionCharas[0];
  g_MissionScene.TimeLeft = d.TimeLimit;
  g_MissionCamera = CameraRig{};
  const CameraKey& key = g_IntroCameraKeys[0];
  player->PlaceCameraAround(&g_MissionCamera, key.Distance, key.Pitch, key.Yaw, &key.Offset, key.UpFollows, nullptr);
  g_MissionScene.IntroCamera = 1;

  if (!(d.Fighters[0].DisabledActions & kMissionNoFirstTarget)) {
    for (int i = 1; i < d.OnFieldCount && i < count; ++i) {
      if (g_MissionCharas[i]->GetTeam() != player->GetTeam()) {
        player->SetTarget(g_MissionCharas[i]);
        break;
      }
    }
  }

  SetCurrentStage(stage);
  if (d.Kind == kMissionBreakObjects && d.PlacedRule == 0) {
    const CVector3 centre(0.0f, 0.0f, 0.0f);
    SpawnShot(&centre, nullptr, 0.0f, kMissionSingleObject, nullptr, player, -1);
  } else {
    ScatterPlacedShots(stage, g_MissionCharas, uint8_t(count), d.PlacedRule, kMissionObjectShot);
  }
  UnlockLoader();

  g_MissionState = kMissionIntro;
  g_MissionSubState = 0;
  g_MissionScene.Fade = 255;
  StopLoadingScreen();
  ReleaseTexture(kLoadingPictureSlot);
  PlayStreamSound(kBattleMusic, 0, BattleBgmLoopStart(musicId));
  return 0;
}

// ---- the menu ---------------------------------------------------------------------------------

namespace {

int MissionMenuItems(const uint8_t** items) {
  if (g_MissionState != kMissionResult) return MissionPauseItems(items);
  return ComputeMissionRating() == kMissionFailed ? MissionFailedItems(items) : MissionClearedItems(items);
}

int CarryOutMissionItem(uint8_t item) {
  // The result is recorded whichever item leaves the result; a failed mission records nothing.
  if (g_MissionState == kMissionResult) {
    const uint8_t rating = ComputeMissionRating();
    if (rating < kMissionFailed) RecordMissionResult(rating);
  }
  if (CTextCache* cache = GetTextCache()) cache->Clear();
  switch (item) {
    case kSoloQuit:
      return -1;
    case kSoloRetry:
      g_MissionState = kMissionLoading;
      ClearMissionBattle();
      ResetBattleResources();
      return 0;
    case kSoloMissionSelect:
      g_MissionState = kMissionSelect;
      ClearMissionBattle();
      ResetBattleResources();
      g_MissionScene.Cursor = g_MissionData.MissionNumber;
      if (g_MissionScene.Cursor >= g_MissionScene.ListTop + kMissionListRows)
        g_MissionScene.ListTop = g_MissionScene.Cursor - (kMissionListRows - 1);
      return 0;
    default:
      return 0;
  }
}

const SoloMenu kMissionMenu = {
    &g_MissionScene.MenuOpen, &g_MissionSubState,        &g_MissionScene.Timer,      &g_MissionScene.Cursor,
    &g_MissionScene.ListTop,  &g_MissionScene.ItemChosen, &g_MissionScene.ChoiceMade, &g_MissionScene.Fade,
    MissionMenuItems,         CarryOutMissionItem,
};

}  // namespace

const SoloMenu& MissionMenu() { return kMissionMenu; }
int UpdateMissionMenu() { return UpdateSoloMenu(kMissionMenu); }
bool UpdateMissionConfirm() { return UpdateSoloConfirm(kMissionMenu); }
void DrawMissionMenu() { DrawSoloMenu(kMissionMenu); }
void DrawMissionConfirm(const plat::gfx::Rect* screen) { DrawSoloConfirm(kMissionMenu, screen); }
