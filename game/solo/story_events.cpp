// The event-script runner of the story scene: one command step per frame over the running
// stage's part of the command list, the hand-over to the battle or the next stage, and the
// overlay that shows what the script does over the battle view.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/app.h"
#include "engine/effect.h"
#include "engine/geometry.h"
#include "engine/graphics.h"
#include "engine/renderstate.h"
#include "engine/shaders.h"
#include "engine/sprite.h"
#include "engine/textcache.h"
#include "engine/texture_slots.h"
#include "game/battle/stage.h"
#include "game/fighter/chara.h"
#include "game/shell/menu_draw.h"
#include "game/shell/settings_apply.h"
#include "game/shell/startup.h"
#include "game/solo/story_scene.h"
#include "game/versus/versus_scene.h"
#include "services/input.h"
#include "platform/os/os.h"
#include "services/sound.h"

// The state shared by the event step and the overlay. PhaseMs is the running command's timer in
// whole milliseconds, and Advance and TimerReached reset it.
StoryScene g_StoryScene;

namespace {

// The index into a chara's Motion table that PoseForBattle plays as its battle pose.
constexpr uint8_t kMotionIdle = 0;

// Keeps the cursor inside the stage's part: once at its end it stays there, so the end keeps
// acting as the hand-over and the 16-bit cursor never wraps onto earlier commands.
void Advance() {
  const StoryStage* st = CurrentStoryStage();
  if (st && g_StoryData.NextCommand < st->CommandEnd) ++g_StoryData.NextCommand;
  // The timer is cleared even when the cursor stays parked at the end, so the next command's timer
  // and camera blend start from zero.
  g_StoryScene.PhaseMs = 0;
}

// The text and wait commands count frame time; true (timer reset) once it reaches the length.
bool TimerReached(float seconds) {
  // Frame times add up as integers. For example, Seconds 1.5 means 1500 ms, which at 16 ms frames
  // is reached on the 94th frame.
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
  // The yaw turns toward the full 3D difference, height included.
  c->TurnYawToward(&d, kEventTurnRate);
  const float step = c->WalkSpeed * GetFrameSeconds();
  const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // This also covers standing on the target already: the length is 0, so any non-negative step
  // lands and nothing divides by zero.
  if (step >= length) {
    *pos = target;
    return true;
  }
  // For example, a step of 0.5 over a length of 2 gives k = 0.25, so the chara covers a quarter of
  // the remaining way.
  const float k = step / length;
  pos->x += d.x * k;
  pos->y += d.y * k;
  pos->z += d.z * k;
  return false;
}

// The script's camera fields map onto the interpolator's key under other names: Elevation becomes
// Pitch, Azimuth becomes Yaw and RollFollows becomes UpFollows. The key's Time is set from `time`.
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

// The result is written into the scene's shared camera. The final out-parameter is not requested.
void PlaceCamera(CChara* c, const CameraKey& k) {
  c->PlaceCameraAround(&g_StoryScene.Camera, k.Distance, k.Pitch, k.Yaw, &k.Offset, k.UpFollows, nullptr);
}

// The camera moves from the last camera to the command's over its duration; it is exact at
// the end, and a duration of 0 shows the old camera for one frame.
bool StepCamera(const CameraArgs& a) {
  CChara* c = StoryCastChara(a.Cast);
  // A missing cast member ends the command at once and leaves LastCamera as it was.
  if (!c) return true;
  // Key 0, at time 0, is the previous camera command. Key 1, at the command's duration, is the
  // target.
  const CameraKey keys[2] = {KeyOf(g_StoryScene.LastCamera, 0.0f), KeyOf(a, a.Duration)};
  CameraKey now;
  // The sample is taken before this frame's time is added, so the first frame always shows the
  // start key. That is why a duration of 0 shows the old camera for one frame.
  InterpolateCameraKeys(keys, 2, float(g_StoryScene.PhaseMs) / 1000.0f, &now);
  PlaceCamera(c, now);
  g_StoryScene.PhaseMs += GetFrameMs();
  // With Duration 2.0, the command ends on the first frame after which PhaseMs reaches 2000.
  if (a.Duration > float(g_StoryScene.PhaseMs) / 1000.0f) return false;
  // Remembered so that the next camera command blends from here.
  g_StoryScene.LastCamera = a;
  PlaceCamera(c, keys[1]);
  return true;
}

// One step of a command; true when it is done and the cursor moves on.
bool StepCommand(const StoryCommand& cmd, uint16_t pressed) {
  StoryScene& s = g_StoryScene;
  switch (cmd.Type) {
    case kStoryTextOut:
      // The command waits until button 1 shows in player 0's pressed mask. With no input, the mask
      // is 0 and the command waits.
      return (pressed & kInputButton1) != 0;
    case kStoryTimeTextOut:
      // Args points at a different structure for each command type, so each case reads only the
      // layout of its own type.
      return TimerReached(static_cast<const TimeTextArgs*>(cmd.Args)->Seconds);
    case kStoryWait:
      return TimerReached(*static_cast<const float*>(cmd.Args));
    case kStoryChangeAnimation:
    case kStoryPlayVoice:
    case kStoryPlaySE:
    case kStoryCreateEffect: {
      // These four commands share one argument layout. A missing cast member makes them complete
      // without effect.
      const auto* a = static_cast<const CharaValueArgs*>(cmd.Args);
      CChara* c = StoryCastChara(a->Cast);
      if (!c) return true;
      if (cmd.Type == kStoryChangeAnimation) {
        c->ChangeAnimation(a->Value, 0, 0);
      } else if (cmd.Type == kStoryPlayVoice) {
        c->PlayVoice(a->Value);
      } else if (cmd.Type == kStoryPlaySE) {
        // Script sound values are shifted by 10, so a value of 3 plays sound 13.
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
        // The three cells go into choices 1, 2 and 5, in that order.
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
      // The plain and fading music commands differ only in this argument: 0 for the plain one and
      // -10000 for the fading one.
      FadeSoundVoice(slot, 0, 1, cmd.Type == kStoryPlayBGM ? 0 : -10000, 0, 200);
      // A script that names a slot holding no streamed music would otherwise stay silent with
      // nothing to say why.
      if (!PlayStreamSound(slot, 0, a->LoopStart))
        std::fprintf(stderr, "story: music slot %u did not start streaming\n", unsigned(slot));
      return true;
    }
    case kStoryStopBGM:
      // The argument is a single byte naming the slot.
      StopSound(*static_cast<const uint8_t*>(cmd.Args));
      return true;
    case kStoryStopBGMFade:
      FadeSoundVoice(*static_cast<const uint8_t*>(cmd.Args), 0, 2, 0, -10000, 100);
      return true;
    case kStoryStartQuake:
      // Without a loaded stage the quake is skipped, but the command still completes.
      if (s.Stage) s.Stage->SetShake(*static_cast<const float*>(cmd.Args));
      return true;
    case kStoryColorIn: {
      const float rate = *static_cast<const float*>(cmd.Args);
      // The level falls by `rate` per second. From 1 with a rate of 2, it reaches 0 after about
      // half a second, then is clamped. A level already at 0 completes at once.
      if (s.ColorLevel > 0.0f) s.ColorLevel -= GetFrameSeconds() * rate;
      if (s.ColorLevel > 0.0f) return false;
      s.ColorLevel = 0.0f;
      return true;
    }
    case kStoryColorOut: {
      const auto* a = static_cast<const ColorArgs*>(cmd.Args);
      // The colour is taken on every frame, and the overlay draws it at ColorLevel.
      s.Red = a->Red, s.Green = a->Green, s.Blue = a->Blue;
      if (s.ColorLevel < 1.0f) s.ColorLevel += GetFrameSeconds() * a->Rate;
      if (s.ColorLevel < 1.0f) return false;
      s.ColorLevel = 1.0f;
      return true;
    }
    case kStoryFilterSepia:
    case kStoryFilterMonochrome:
    case kStoryEndFilter:
      // All three filter commands store their integer as FilterMode. The overlay draws sepia for
      // 1, monochrome for 2 and nothing for any other value.
      s.FilterMode = *static_cast<const int32_t*>(cmd.Args);
      return true;
    case kStoryMoveChara: {
      const auto* a = static_cast<const MoveCharaArgs*>(cmd.Args);
      CChara* c = StoryCastChara(a->Cast);
      // A missing cast member counts as already arrived.
      return !c || WalkToward(c, a->Target);
    }
    case kStoryMoveCharas: {
      const auto* a = static_cast<const MoveCharasArgs*>(cmd.Args);
      bool all = true;
      // Every walker steps on each frame. The command ends only when every present member stands
      // on its target. Those already there keep being set exactly on it.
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
  // The loop stops at whichever is smaller, the stage's cast count or the Charas array size. Empty
  // slots are skipped.
  for (int i = 0; st && i < st->castCount && i < kMaxStoryCast; ++i) {
    CChara* c = s.Charas[i];
    if (!c) continue;
    c->SetPosition(&st->Cast[i].BattlePosition);
    c->SetRotation(&st->Cast[i].BattleRotation);
    // Each chara's Motion entry 0 is played, with both extra arguments set to 1.
    c->ChangeAnimation(c->Motion[kMotionIdle], 1, 1);
    c->GetStatus()->HeldPart = c->FarPart;
    c->GetStatus()->FaceFrozen = 0;
  }
  // The intro starts from the first intro camera key around chara 0.
  if (s.Charas[0]) PlaceCamera(s.Charas[0], g_IntroCameraKeys[0]);
  // This runs after StopAllSounds in the leave step, so the battle music survives.
  PlayStreamSound(kStoryBattleMusic, 0, BattleBgmLoopStart(s.BattleMusicId));
}

}  // namespace

StoryStage* CurrentStoryStage() {
  // The result is null once CurrentStage passes the last stage, which the leave step does after
  // the final stage.
  if (!g_StoryData.Stages || g_StoryData.CurrentStage >= g_StoryData.StageCount) return nullptr;
  return &g_StoryData.Stages[g_StoryData.CurrentStage];
}

CChara* StoryCastChara(uint8_t cast) {
  const StoryStage* st = CurrentStoryStage();
  // The cast index must be below both limits. The slot it names may still hold null.
  if (!st || cast >= kMaxStoryCast || cast >= st->castCount) return nullptr;
  return g_StoryScene.Charas[cast];
}

void EnterStoryStageCommands() {
  const StoryStage* st = CurrentStoryStage();
  // Without a stage, the cursor goes to 0 and CurrentStoryCommand then yields null.
  g_StoryData.NextCommand = st ? st->FirstCommand : 0;
}

const StoryCommand* CurrentStoryCommand() {
  const StoryStage* st = CurrentStoryStage();
  const uint16_t i = g_StoryData.NextCommand;
  // Only indices inside the stage's half-open range and inside the list count yield a command. The
  // parked end position yields null, and the runner takes null as the hand-over.
  if (!st || i < st->FirstCommand || i >= st->CommandEnd || i >= g_StoryData.CommandCount) return nullptr;
  return &g_StoryData.Commands[i];
}

void StepStoryEvents() {
  StoryScene& s = g_StoryScene;
  const PlayerInput* in = GetPlayerInput(0);
  // Without player 0 input, nothing counts as pressed.
  const uint16_t pressed = in ? in->pressed : 0;
  switch (s.SubState) {
    case kEventsFadeIn:
      // The script waits until the fade step reports done.
      if (FadeOutStep(&s.FadeAlpha, &s.FadeMs, kEventFadeStep)) s.SubState = kEventsRun;
      return;
    case kEventsRun: {
      const StoryCommand* cmd = CurrentStoryCommand();
      // Past the stage's part the end hands over as the script should have.
      const uint32_t type = cmd ? uint32_t(cmd->Type)
                                : uint32_t(s.State == kStoryEventsBefore ? kStoryBattleStart : kStoryNextStage);
      // These two commands are never stepped. The cursor stays on them until the leave steps call
      // Advance.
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
      // Button 1 is ignored until the panel has risen past kRulesPanelReady.
      if (s.PanelAlpha <= kRulesPanelReady) {
        FadeInStep(&s.PanelAlpha, &s.FadeMs, kEventFadeStep);
      } else if (pressed & kInputButton1) {
        s.SubState = kEventsLeaveForBattle;
      }
      return;
    case kEventsLeaveStage:
      if (!FadeInStep(&s.FadeAlpha, &s.FadeMs, kEventFadeStep)) return;
      // Advance has to run before the stage index changes, since it bounds the cursor by the
      // current stage's CommandEnd.
      Advance();
      ++g_StoryData.CurrentStage;
      if (g_StoryData.CurrentStage < g_StoryData.StageCount) {
        FreeStoryStage(true);
        ResetBattleResources();
        // This runs after the increment, so the cursor lands on the new stage's first command.
        EnterStoryStageCommands();
        s.State = kStoryLoad;
      } else {
        FreeStoryStage(false);
        // CurrentStage now equals StageCount, so CurrentStoryStage returns null from here on.
        s.State = kStoryEndingState;
      }
      s.SubState = kEventsFadeIn;
      return;
    case kEventsLeaveForBattle:
      if (!FadeInStep(&s.FadeAlpha, &s.FadeMs, kEventFadeStep)) return;
      // Sounds are stopped before PoseForBattle starts the battle music. The cursor moves past the
      // battle-start command.
      StopAllSounds(true);
      Advance();
      s.SubState = kEventsFadeIn;
      s.State = kStoryBattleIntro;
      // Cleared so that the next rules panel fades in from nothing.
      s.PanelAlpha = 0;
      PoseForBattle();
      return;
    default:
      return;
  }
}

int RunStoryEvents() {
  StoryScene& s = g_StoryScene;
  // The stage, effects and cast are updated before the script step, so commands act on this
  // frame's poses and positions.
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
  // The result is always 0.
  return 0;
}

// ---- the overlay -----------------------------------------------------------------------------

namespace {

// Every console sprite below is cut from this texture slot.
constexpr uint16_t kConsoleTexture = 19;
constexpr uint32_t kTextBlack = 0xC4000000;
constexpr plat::gfx::Rect kContinueArrow{840, 904, 872, 928};
constexpr plat::gfx::Rect kFacePlate{592, 812, 712, 932};
constexpr plat::gfx::Rect kFaceFrame{712, 812, 832, 932};
constexpr int kFaceCell = 120;
// Faces sit four to a row in kFaceCell squares from this corner. Face 16 is at column 0, row 4:
// left 520, top 8 + 480 = 488.
constexpr int kFaceGridLeft = 520, kFaceGridTop = 8;
// Faces 0 to 16 draw a cell; any higher value draws no face.
constexpr uint8_t kLastFace = 16;

// One heading per rules line, drawn above that stage's rule text.
const char* const kRulesHeadings[kStoryRulesLines] = {
    "  【战斗规则】  ",
    "  【战斗规则",
    "【胜利条件】",
    "【时间限制】",
};

uint32_t Argb(uint8_t alpha, uint8_t r, uint8_t g, uint8_t b) {
  // For example, Argb(128, 255, 0, 0) gives 0x80FF0000.
  return uint32_t(alpha) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}

// The cached rectangle of a text taken literally (no format expansion); a text not in the
// cache replaces the whole cache when `makeRoom`, else is only cached for the next frame.
const TextCacheEntry* CachedText(CTextCache* cache, const char* text, bool makeRoom) {
  // A null cache or a null or empty text gives null.
  if (!cache || !text || !*text) return nullptr;
  if (const TextCacheEntry* e = cache->Find(text)) return e;
  if (makeRoom) {
    cache->Clear();
    // The text is passed through "%s", so percent signs in script text stay literal.
    cache->CacheText("%s", text);
    return cache->Find(text);
  }
  // The caller skips the text this frame and finds it on the next. This lets the rules panel build
  // up several lines, while the text box clears the cache for its single text.
  cache->CacheText("%s", text);
  return nullptr;
}

void DrawCached(CTextCache* cache, const TextCacheEntry* e, float x, float y, float scale, uint32_t colour) {
  // The entry's position and size become the edges of the source rectangle.
  const plat::gfx::Rect src{int32_t(e->x), int32_t(e->y), int32_t(e->x + e->width), int32_t(e->y + e->height)};
  cache->DrawScaled(x, y, &src, scale, colour, 0, 0);
}

void DrawTextBox(const StoryCommand& cmd, const RECT& screen, float s) {
  const bool timed = cmd.Type == kStoryTimeTextOut;
  const char* text;
  int32_t x, y;
  uint8_t face;
  if (timed) {
    const auto* a = static_cast<const TimeTextArgs*>(cmd.Args);
    text = a->Text, x = a->X, y = a->Y, face = a->Face;
  } else {
    const auto* a = static_cast<const TextArgs*>(cmd.Args);
    text = a->Text, x = a->X, y = a->Y, face = a->Face;
  }
  if (!timed) {
    // Text that waits for a button gets a solid band of 100*s at the bottom and a ramp of the same
    // height above it. At s = 1.5, each is 150 px.
    const int32_t band = int32_t(100.0f * s);
    const RECT dark{screen.left, screen.bottom - band, screen.right, screen.bottom};
    const RECT ramp{screen.left, screen.bottom - 2 * band, screen.right, screen.bottom - band};
    FillRect(&dark, kTextBlack);
    FillRectGradient(&ramp, 0x00000000, kTextBlack, 1);
    // The arrow's offset climbs from 0 to just under 5 px and snaps back once per second.
    const float bob = float(plat::TimeGetTime() % 1000) / 200.0f;
    DrawSprite(float(screen.right - 72), float(screen.bottom - 40) + bob, &kContinueArrow, 0xFFFFFFFF, 0,
               kConsoleTexture);
  }
  // The plate, then the face cell, then the frame are layered at one spot, 8 px from the left and
  // 128 px above the bottom, without scaling.
  const float fx = float(screen.left + 8), fy = float(screen.bottom - 128);
  DrawSprite(fx, fy, &kFacePlate, 0xFFFFFFFF, 0, kConsoleTexture);
  if (face <= kLastFace) {
    const int left = kFaceGridLeft + kFaceCell * (face % 4), top = kFaceGridTop + kFaceCell * (face / 4);
    const plat::gfx::Rect cell{left, top, left + kFaceCell, top + kFaceCell};
    DrawSprite(fx, fy, &cell, 0xFFFFFFFF, 0, kConsoleTexture);
  }
  DrawSprite(fx, fy, &kFaceFrame, 0xFFFFFFFF, 0, kConsoleTexture);

  CTextCache* cache = GetTextCache();
  const TextCacheEntry* e = CachedText(cache, text, true);
  if (!e) return;
  // y is scaled but x is not. The text is drawn at 1.5 times the layout scale.
  const float tx = float(x), ty = float(y) * s, scale = 1.5f * s;
  if (timed) {
    // Timed text gets four black copies, offset diagonally by 2*s, beneath the white one.
    const float o = 2.0f * s;
    DrawCached(cache, e, tx - o, ty - o, scale, 0xFF000000);
    DrawCached(cache, e, tx + o, ty - o, scale, 0xFF000000);
    DrawCached(cache, e, tx - o, ty + o, scale, 0xFF000000);
    DrawCached(cache, e, tx + o, ty + o, scale, 0xFF000000);
  }
  DrawCached(cache, e, tx, ty, scale, 0xFFFFFFFF);
}

void DrawRulesPanel(float s) {
  const StoryScene& sc = g_StoryScene;
  FillRect(nullptr, Argb(sc.PanelAlpha, 0, 0, 0));
  // The text alpha is twice the panel alpha and saturates at 128 and above. For example, a
  // PanelAlpha of 100 gives 200.
  const uint8_t alpha = sc.PanelAlpha >= 128 ? 255 : uint8_t(sc.PanelAlpha * 2);
  DrawFrameBox(374.0f, 190.0f, 278.0f, 390.0f, s, alpha);
  const StoryStage* st = CurrentStoryStage();
  CTextCache* cache = GetTextCache();
  const uint32_t colour = Argb(alpha, 255, 255, 255);
  for (int j = 0; j < kStoryRulesLines; ++j) {
    // Rows are 106 apart from 226, and each heading sits 36 above its rule text.
    const float y0 = 226.0f + 106.0f * float(j);
    // Without a stage, the rule text is null, and CachedText makes it skip.
    const char* lines[2] = {kRulesHeadings[j], st ? st->Rules[j] : nullptr};
    const float ys[2] = {(y0 - 36.0f) * s, y0 * s};
    for (int k = 0; k < 2; ++k) {
      const TextCacheEntry* e = CachedText(cache, lines[k], false);
      if (!e) continue;
      // The text is centred on 512*s. At scale 1.5*s, half the drawn width is width*0.75*s, so an
      // entry 200 wide starts 150*s to the left.
      DrawCached(cache, e, 512.0f * s - float(e->width) * 0.75f * s, ys[k], 1.5f * s, colour);
    }
  }
}

}  // namespace

void DrawStoryEventOverlay() {
  const StoryScene& sc = g_StoryScene;
  // 640x480 stays only if GetScreenRect does not fill the rectangle.
  RECT screen{0, 0, 640, 480};
  GetScreenRect(&screen);
  const float s = LayoutScale(screen.right - screen.left);
  Begin2D();

  // While faces change the text box before them stays up.
  const StoryCommand* cmd = CurrentStoryCommand();
  if (cmd && cmd->Type == kStoryChangeFace) {
    const StoryStage* st = CurrentStoryStage();
    const uint16_t i = g_StoryData.NextCommand;
    // Only the command just before is used. A face change at the stage's first command shows no
    // box.
    cmd = st && i > st->FirstCommand ? &g_StoryData.Commands[i - 1] : nullptr;
  }

  if (sc.FilterMode == 1 || sc.FilterMode == 2) {
    // Point sampling is used while the filter draws, and linear sampling is restored afterwards.
    plat::gfx::SetSamplerState(0, plat::gfx::kSampMagFilter, plat::gfx::kFilterPoint);
    plat::gfx::SetSamplerState(0, plat::gfx::kSampMinFilter, plat::gfx::kFilterPoint);
    if (sc.FilterMode == 1)
      ApplySepiaFilter(&screen, nullptr, 0);
    else
      ApplyMonochromeFilter(&screen, nullptr, 0);
    plat::gfx::SetSamplerState(0, plat::gfx::kSampMagFilter, plat::gfx::kFilterLinear);
    plat::gfx::SetSamplerState(0, plat::gfx::kSampMinFilter, plat::gfx::kFilterLinear);
  }
  if (sc.ColorLevel > 0.0f)
    FillRect(nullptr, Argb(uint8_t(std::min(sc.ColorLevel, 1.0f) * 255.0f), sc.Red, sc.Green, sc.Blue));
  if (cmd && cmd->Args && (cmd->Type == kStoryTextOut || cmd->Type == kStoryTimeTextOut))
    DrawTextBox(*cmd, screen, s);
  // This is read again because cmd may have been swapped for the previous command.
  const StoryCommand* now = CurrentStoryCommand();
  // The panel also shows on the frame a battle-start command is reached, before the runner has
  // switched substate.
  const bool rules = sc.SubState == kEventsRules || sc.SubState == kEventsLeaveForBattle ||
                     (now && now->Type == kStoryBattleStart) || (!now && sc.State == kStoryEventsBefore);
  if (rules && sc.PanelAlpha) DrawRulesPanel(s);
  // The fade cover is drawn last, above everything else.
  if (sc.FadeAlpha) FillRect(nullptr, Argb(sc.FadeAlpha, 0, 0, 0));
}
