// The event-script runner of the story scene: one command step per frame over the running
// stage's part of the command list, and the hand-over to the battle or the next stage.
#include <cmath>
#include <cstring>

#include "engine/app.h"
#include "engine/effect.h"
#include "engine/geometry.h"
#include "game/battle/stage.h"
#include "game/fighter/chara.h"
#include "game/solo/story_scene.h"
#include "game/versus/versus_scene.h"
#include "services/input.h"
#include "services/sound.h"

StoryScene g_StoryScene;

namespace {

constexpr uint8_t kMotionIdle = 0;

// Keeps the cursor inside the stage's part: once at its end it stays there, so the end keeps
// acting as the hand-over and the 16-bit cursor never wraps onto earlier commands.
void Advance() {
  const StoryStage* st = CurrentStoryStage();
  if (st && g_StoryData.NextCommand < st->CommandEnd) ++g_StoryData.NextCommand;
  g_StoryScene.PhaseMs = 0;
}

// The text and wait commands count frame time; true (timer reset) once it reaches the length.
bool TimerReached(float seconds) {
  g_StoryScene.PhaseMs += GetFrameMs();
  if (float(g_StoryScene.PhaseMs) < seconds * 1000.0f) return false;
  g_StoryScene.PhaseMs = 0;
  return true;
}

// One frame of walking toward the target; true once the chara stands on it. The last step
// lands exactly, however far the step would have carried it.
bool WalkToward(CChara* c, const CVector3& target) {
  CVector3* pos = c->GetPosition();
  CVector3 d(target.x - pos->x, target.y - pos->y, target.z - pos->z);
  c->TurnYawToward(&d, kEventTurnRate);
  const float step = c->WalkSpeed * GetFrameSeconds();
  const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  if (step >= length) {
    *pos = target;
    return true;
  }
  const float k = step / length;
  pos->x += d.x * k;
  pos->y += d.y * k;
  pos->z += d.z * k;
  return false;
}

CameraKey KeyOf(const CameraArgs& a, float time) {
  CameraKey k;
  k.Distance = a.Distance;
  k.Pitch = a.Elevation;
  k.Yaw = a.Azimuth;
  k.Offset = a.Offset;
  k.UpFollows = a.RollFollows;
  k.Time = time;
  return k;
}

void PlaceCamera(CChara* c, const CameraKey& k) {
  c->PlaceCameraAround(&g_StoryScene.Camera, k.Distance, k.Pitch, k.Yaw, &k.Offset, k.UpFollows, nullptr);
}

// The camera moves from the last camera to the command's over its duration; it is exact at
// the end, and a duration of 0 shows the old camera for one frame.
bool StepCamera(const CameraArgs& a) {
  CChara* c = StoryCastChara(a.Cast);
  if (!c) return true;
  const CameraKey keys[2] = {KeyOf(g_StoryScene.LastCamera, 0.0f), KeyOf(a, a.Duration)};
  CameraKey now;
  InterpolateCameraKeys(keys, 2, float(g_StoryScene.PhaseMs) / 1000.0f, &now);
  PlaceCamera(c, now);
  g_StoryScene.PhaseMs += GetFrameMs();
  if (a.Duration > float(g_StoryScene.PhaseMs) / 1000.0f) return false;
  g_StoryScene.LastCamera = a;
  PlaceCamera(c, keys[1]);
  return true;
}

// One step of a command; true when it is done and the cursor moves on.
bool StepCommand(const StoryCommand& cmd, uint16_t pressed) {
  StoryScene& s = g_StoryScene;
  switch (cmd.Type) {
    case kStoryTextOut:
      return (pressed & kInputButton1) != 0;
    case kStoryTimeTextOut:
      return TimerReached(static_cast<const TimeTextArgs*>(cmd.Args)->Seconds);
    case kStoryWait:
      return TimerReached(*static_cast<const float*>(cmd.Args));
    case kStoryChangeAnimation:
    case kStoryPlayVoice:
    case kStoryPlaySE:
    case kStoryCreateEffect: {
      const auto* a = static_cast<const CharaValueArgs*>(cmd.Args);
      CChara* c = StoryCastChara(a->Cast);
      if (!c) return true;
      if (cmd.Type == kStoryChangeAnimation) {
        c->ChangeAnimation(a->Value, 0, 0);
      } else if (cmd.Type == kStoryPlayVoice) {
        c->PlayVoice(a->Value);
      } else if (cmd.Type == kStoryPlaySE) {
        c->PlaySound(uint16_t(a->Value + 10), nullptr, 0, 0);
      } else {
        c->SpawnEffect(c->GetPosition(), c->GetRotation(), 1, a->Value, 0, 0.0f, 255, 255, 255, 1);
      }
      return true;
    }
    case kStoryChangeFace: {
      const auto* a = static_cast<const FaceArgs*>(cmd.Args);
      // The cells go where the voice's face tracks would put theirs; the draw takes a cell
      // past a table's count as that table's first.
      if (CChara* c = StoryCastChara(a->Cast)) {
        CharaStatus* st = c->GetStatus();
        st->VariantChoice[1] = a->Cells[0];
        st->VariantChoice[2] = a->Cells[1];
        st->VariantChoice[5] = a->Cells[2];
      }
      return true;
    }
    case kStoryPlayBGM:
    case kStoryPlayBGMFade: {
      const auto* a = static_cast<const BgmArgs*>(cmd.Args);
      const uint16_t slot = uint16_t(a->Slot);
      FadeSoundVoice(slot, 0, 1, cmd.Type == kStoryPlayBGM ? 0 : -10000, 0, 200);
      PlayStreamSound(slot, 0, a->LoopStart);
      return true;
    }
    case kStoryStopBGM:
      StopSound(*static_cast<const uint8_t*>(cmd.Args));
      return true;
    case kStoryStopBGMFade:
      FadeSoundVoice(*static_cast<const uint8_t*>(cmd.Args), 0, 2, 0, -10000, 100);
      return true;
    case kStoryStartQuake:
      if (s.Stage) s.Stage->SetShake(*static_cast<const float*>(cmd.Args));
      return true;
    case kStoryColorIn: {
      const float rate = *static_cast<const float*>(cmd.Args);
      if (s.ColorLevel > 0.0f) s.ColorLevel -= GetFrameSeconds() * rate;
      if (s.ColorLevel > 0.0f) return false;
      s.ColorLevel = 0.0f;
      return true;
    }
    case kStoryColorOut: {
      const auto* a = static_cast<const ColorArgs*>(cmd.Args);
      s.Red = a->Red, s.Green = a->Green, s.Blue = a->Blue;
      if (s.ColorLevel < 1.0f) s.ColorLevel += GetFrameSeconds() * a->Rate;
      if (s.ColorLevel < 1.0f) return false;
      s.ColorLevel = 1.0f;
      return true;
    }
    case kStoryFilterSepia:
    case kStoryFilterMonochrome:
    case kStoryEndFilter:
      s.FilterMode = *static_cast<const int32_t*>(cmd.Args);
      return true;
    case kStoryMoveChara: {
      const auto* a = static_cast<const MoveCharaArgs*>(cmd.Args);
      CChara* c = StoryCastChara(a->Cast);
      return !c || WalkToward(c, a->Target);
    }
    case kStoryMoveCharas: {
      const auto* a = static_cast<const MoveCharasArgs*>(cmd.Args);
      bool all = true;
      for (int i = 0; i < a->Count; ++i) {
        CChara* c = StoryCastChara(a->Entries[i].Cast);
        if (c && !WalkToward(c, a->Entries[i].Target)) all = false;
      }
      return all;
    }
    case kStoryMoveCamera:
      return StepCamera(*static_cast<const CameraArgs*>(cmd.Args));
    default:
      return true;  // a type no script stores
  }
}

// The cast's battle poses, the intro camera around chara 0 and the stage's battle music.
void PoseForBattle() {
  StoryScene& s = g_StoryScene;
  const StoryStage* st = CurrentStoryStage();
  for (int i = 0; st && i < st->castCount && i < kMaxStoryCast; ++i) {
    CChara* c = s.Charas[i];
    if (!c) continue;
    c->SetPosition(&st->Cast[i].BattlePosition);
    c->SetRotation(&st->Cast[i].BattleRotation);
    c->ChangeAnimation(c->Motion[kMotionIdle], 1, 1);
    c->GetStatus()->FaceFrozen = 0;
  }
  if (s.Charas[0]) PlaceCamera(s.Charas[0], g_IntroCameraKeys[0]);
  PlayStreamSound(kStoryBattleMusic, 0, BattleBgmLoopStart(s.BattleMusicId));
}

}  // namespace

StoryStage* CurrentStoryStage() {
  if (!g_StoryData.Stages || g_StoryData.CurrentStage >= g_StoryData.StageCount) return nullptr;
  return &g_StoryData.Stages[g_StoryData.CurrentStage];
}

CChara* StoryCastChara(uint8_t cast) {
  const StoryStage* st = CurrentStoryStage();
  if (!st || cast >= kMaxStoryCast || cast >= st->castCount) return nullptr;
  return g_StoryScene.Charas[cast];
}

void EnterStoryStageCommands() {
  const StoryStage* st = CurrentStoryStage();
  g_StoryData.NextCommand = st ? st->FirstCommand : 0;
}

const StoryCommand* CurrentStoryCommand() {
  const StoryStage* st = CurrentStoryStage();
  const uint16_t i = g_StoryData.NextCommand;
  if (!st || i < st->FirstCommand || i >= st->CommandEnd || i >= g_StoryData.CommandCount) return nullptr;
  return &g_StoryData.Commands[i];
}

void StepStoryEvents() {
  StoryScene& s = g_StoryScene;
  const PlayerInput* in = GetPlayerInput(0);
  const uint16_t pressed = in ? in->pressed : 0;
  switch (s.SubState) {
    case kEventsFadeIn:
      if (FadeOutStep(&s.FadeAlpha, &s.FadeMs, kEventFadeStep)) s.SubState = kEventsRun;
      return;
    case kEventsRun: {
      const StoryCommand* cmd = CurrentStoryCommand();
      // Past the stage's part the end hands over as the script should have.
      const uint32_t type = cmd ? uint32_t(cmd->Type)
                                : uint32_t(s.State == kStoryEventsBefore ? kStoryBattleStart : kStoryNextStage);
      if (type == kStoryBattleStart) {
        s.SubState = kEventsRules;
      } else if (type == kStoryNextStage) {
        s.SubState = kEventsLeaveStage;
      } else if (StepCommand(*cmd, pressed)) {
        Advance();
      }
      return;
    }
    case kEventsRules:
      if (s.PanelAlpha <= kRulesPanelReady) {
        FadeInStep(&s.PanelAlpha, &s.FadeMs, kEventFadeStep);
      } else if (pressed & kInputButton1) {
        s.SubState = kEventsLeaveForBattle;
      }
      return;
    case kEventsLeaveStage:
      if (!FadeInStep(&s.FadeAlpha, &s.FadeMs, kEventFadeStep)) return;
      Advance();
      s.SubState = kEventsFadeIn;
      ++g_StoryData.CurrentStage;
      s.State = g_StoryData.CurrentStage < g_StoryData.StageCount ? kStoryLoad : kStoryEndingState;
      return;
    case kEventsLeaveForBattle:
      if (!FadeInStep(&s.FadeAlpha, &s.FadeMs, kEventFadeStep)) return;
      StopAllSounds(true);
      Advance();
      s.SubState = kEventsFadeIn;
      s.State = kStoryBattleIntro;
      s.PanelAlpha = 0;
      PoseForBattle();
      return;
    default:
      return;
  }
}

int RunStoryEvents() {
  StoryScene& s = g_StoryScene;
  if (s.Stage) s.Stage->Update();
  UpdateEffects();
  const StoryStage* st = CurrentStoryStage();
  for (int i = 0; st && i < st->castCount && i < kMaxStoryCast; ++i) {
    if (CChara* c = s.Charas[i]) {
      c->UpdateStatus(0);
      c->UpdateAnimation();
      c->UpdateBoneFrames();
    }
  }
  StepStoryEvents();
  return 0;
}
