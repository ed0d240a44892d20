// The story scene's task and its states outside the battle view: the select screen (0), the
// prologue (1), the intro card (3) and the ending (9). The stage load is story_load.cpp, the
// event states story_events.cpp, the battle states story_battle.cpp.
#include "game/solo/story_scene.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "engine/app.h"
#include "engine/geometry.h"
#include "engine/graphics.h"
#include "engine/pack.h"
#include "engine/shaders.h"
#include "engine/task.h"
#include "engine/texture_slots.h"
#include "engine/textreader.h"
#include "game/fighter/chara.h"
#include "game/settings/settings.h"
#include "game/shell/exit_dialog.h"
#include "game/shell/load_report.h"
#include "game/shell/options.h"
#include "game/shell/scene.h"
#include "game/shell/settings_apply.h"
#include "game/shell/startup.h"
#include "game/solo/story_layout.h"
#include "services/input.h"
#include "services/sound.h"

namespace {

constexpr uint8_t kKeyEscape = 0x01;
// Button 2 is the bit just above button 1.
constexpr InputBits kInputButton2 = kInputButton1 << 1;
constexpr uint16_t kEndingMusic = 7;
constexpr uint16_t kStoryMusicStream = 6;
constexpr float kSelectMusicLoop = 6.217f;
// While hurrying, each frame's ms count 11 times towards the ending's phase.
constexpr int kEndingFastForward = 11;

using StateHandler = int (*)();
// Indexed by State, so the order must match the state numbers: 2 is the stage load, and both 4 and
// 8 run the events. The static_assert checks only the count.
const StateHandler kStateTable[] = {
    UpdateStorySelect,      UpdateStoryPrologue,  LoadStoryStage,       UpdateStoryIntroCard, RunStoryEvents,
    UpdateStoryBattleIntro, UpdateStoryBattle,    UpdateStoryBattleEnd, RunStoryEvents,       UpdateStoryEnding,
};
static_assert(sizeof kStateTable / sizeof kStateTable[0] == kStoryEndingState + 1, "one handler per state");

// With no input device, no button is pressed.
uint16_t Pressed() {
  const PlayerInput* in = GetPlayerInput(0);
  return in ? in->pressed : 0;
}

uint16_t Held() {
  const PlayerInput* in = GetPlayerInput(0);
  return in ? in->held : 0;
}

// The two backdrop discs turn in opposite directions at 20 units per second of frame time.
void TurnRings() {
  const float turn = 20.0f * GetFrameSeconds();
  g_BackdropDiscs[0].angles.z += turn;
  g_BackdropDiscs[1].angles.z -= turn;
}

// The stories the select screen offers: the registry's count, within the story files.
int StoryCount() { return std::clamp<int>(GetGameState()->StoryCount, 1, kStoryFileCount); }

CPackFile* Pack(PackFileId id) {
  // With no packs, callers get null and skip their loads.
  CPackFile* packs = GetPackFiles();
  return packs ? &packs[id] : nullptr;
}

void LoadSelectPicture(int story) {
  if (CPackFile* pack = Pack(kPackStoryData))
    LoadTextureFromPack(pack, story_layout::kStorySelectPictures[story], kStorySelectTexture);
}

void StartSelectMusic() {
  // The select music fades up from -10000 to 0 over 500 as it starts at its loop point.
  FadeSoundVoice(kStorySelectMusic, 0, kSoundFadeUp, -10000, 0, 500);
  PlayStreamSound(kStorySelectMusic, 0, kSelectMusicLoop);
}

// The panel follows the screen's fade without ever passing it.
void PanelFollowsDown() { g_StoryScene.PanelAlpha = std::min(g_StoryScene.PanelAlpha, g_StoryScene.FadeAlpha); }

// What a refused or missing story leaves behind goes, and the screen chooses again: a story
// that cannot be read now will not be readable the next frame either.
void BackToChoosing() {
  StoryScene& s = g_StoryScene;
  FreeStoryData(&g_StoryData);
  ReleaseTexture(kStoryCardTexture);
  ReleaseTexture(kStoryCellTexture);
  FreeSound(kStoryMusicSound);
  // Sub-state 0 with PhaseMs 0 restarts the select music and fades in again. The timer returns to
  // 0.25, the rest value at which SelectSlide gives 0.
  s.SubState = 0;
  s.PhaseMs = 0;
  s.SelectTimer = 0.25f;
  s.SelectStep = kSelectIdle;
}

// Reads the story under the cursor into g_StoryData; false when it is missing or refused.
bool ReadChosenStory() {
  StoryScene& s = g_StoryScene;
  CPackFile* pack = Pack(kPackStoryData);
  // Each failure names the pack, with a default path when the pack has none, and the entry.
  const PackEntry* entry = pack ? pack->FindEntry(g_StoryFiles[s.Cursor]) : nullptr;
  const std::string packName = pack && pack->GetPath()[0] ? pack->GetPath() : "Data\\StoryData.gdp";
  const std::string inPack = std::string("其中的 ") + g_StoryFiles[s.Cursor];
  // Entries over INT32_MAX are refused, because SetText takes the size as an int.
  if (!entry || entry->size > uint32_t(INT32_MAX)) {
    NoteLoadFailure(packName, inPack + (entry ? " 过大" : " 不存在"));
    return false;
  }
  uint8_t* bytes = pack->ReadEntry(entry);
  if (!bytes) {
    NoteLoadFailure(packName, inPack + " 无法读取");
    return false;
  }
  CTextReader reader;
  const bool set = reader.SetText(bytes, int(entry->size));
  free(bytes);
  // Reset before reading, so a story always starts at its first stage.
  g_StoryData.CurrentStage = 0;
  if (set && ReadStoryFile(&reader, &g_StoryData)) return true;
  NoteLoadFailure(packName, inPack + " 不完整或已损坏");
  return false;
}

}  // namespace

// ---- the task --------------------------------------------------------------------------------

void InitStoryScene() {
  // The whole scene is reset, and any story data left from a previous run is freed.
  g_StoryScene = StoryScene{};
  g_StoryScene.Winner = kNoStoryWinner;
  FreeStoryData(&g_StoryData);
  if (CPackFile* pack = Pack(kPackStoryData)) LoadTextureFromPack(pack, story_layout::kSelectFrameSheet, kStoryFrameTexture);
  LoadSelectPicture(0);
  if (CPackFile* pack = Pack(kPackGameData)) LoadTextureFromPack(pack, "Texture\\Battle\\Select_07.dds", kStorySharedTexture);
  // 1024 x 1024 holds the four 400 x 300 snapshot cells, two to a row.
  CreateRenderTarget(1024, 1024, GetBackBufferFormat(), 1);
  const struct {
    uint16_t slot;
    const char* name;
  } streams[] = {{kStoryPrologueMusic, "Sound\\Story\\Bgm_Prologue.ogg"},
                 {kStoryMusicStream, "Sound\\Story\\Bgm_Story.ogg"},
                 {kEndingMusic, "Sound\\Story\\Bgm_Ending.ogg"}};
  // Each stream gets the player's music volume as its offset; missing packs skip the load.
  for (const auto& st : streams)
    if (CPackFile* pack = Pack(kPackSoundData)) {
      LoadStreamSoundFromPack(pack, st.name, st.slot, 1);
      SetSoundVolumeOffset(st.slot, GetBgmVolume());
    }
  AddTask(1, UpdateStoryScene, DestroyStoryScene, DrawStoryScene);
}

int UpdateStoryScene(TaskNode* node) {
  UpdateInput();
  const uint8_t state = g_StoryScene.State;
  // A state past the table does nothing. Any result other than -1 keeps the scene running.
  if (state > kStoryEndingState || kStateTable[state]() != -1) return 0;
  // The destroy callback runs at the start of the next pass, before the title loads what it
  // shows, so the story's release cannot take the title's resources.
  node->state = kTaskRemove;
  ChangeScene(kSceneTitle);
  return 0;
}

int DestroyStoryScene(TaskNode*) {
  // Texture 1 is left alone: the title, which always follows, has already loaded its own
  // picture into that slot.
  FreeStoryStage(true);
  // Besides the stage, this frees the loading picture, the story data and the battle resources.
  ReleaseTexture(kStoryLoadingTexture);
  ReleaseStoryData();
  ResetBattleResources();
  return 0;
}

// ---- state 0: select ---------------------------------------------------------------------

int UpdateStorySelect() {
  StoryScene& s = g_StoryScene;
  TurnRings();
  const float dt = GetFrameSeconds();
  switch (s.SubState) {
    case 0:
      // PhaseMs works as a one-shot flag, so the music starts only on the first frame of the fade.
      if (s.PhaseMs == 0) {
        StartSelectMusic();
        s.PhaseMs = 1;
      }
      if (FadeInStep(&s.FadeAlpha, &s.FadeMs, 15)) {
        s.SubState = 1;
        s.PhaseMs = 0;
        s.SelectTimer = 0.0f;
      }
      // The panel rises with the fade but is never lowered here.
      s.PanelAlpha = std::max(s.PanelAlpha, s.FadeAlpha);
      return 0;
    case 1:
      s.SelectTimer += dt;
      // After the arrival slides, the timer jumps to the resting 0.25.
      if (s.SelectTimer >= 0.6f) {
        s.SelectTimer = 0.25f;
        s.SubState = 2;
      }
      return 0;
    case 2: {
      if (IsExitDialogOpen()) {
        // Confirming the exit dialog takes the leaving path through sub-state 5 to 6, which ends
        // the scene.
        if (UpdateExitDialog() == -1) s.SubState = 5;
        return 0;
      }
      const int count = StoryCount();
      // Keeps the cursor valid if the story count shrank.
      if (s.Cursor >= count) s.Cursor = 0;
      switch (s.SelectStep) {
        case kSelectIdle: {
          const uint16_t held = Held(), pressed = Pressed();
          // Held, not pressed: after each settle the idle step sees the direction again, so
          // holding keeps scrolling.
          if (held & kInputLeft) {
            s.SelectStep = kSelectNextAsked;
          } else if (held & kInputRight) {
            s.SelectStep = kSelectPreviousAsked;
          } else if (pressed & kInputButton1) {
            // Confirming plays the story's title voice; sub-state 3 waits for it to end.
            PlaySoundVoice(uint16_t(kStoryTitleVoices + s.Cursor), 0, 0, true);
            s.SubState = 3;
          } else if (pressed & kInputButton2) {
            s.SubState = 5;
          } else if (IsKeyDown(kKeyEscape)) {
            OpenExitDialog();
          }
          return 0;
        }
        case kSelectNextAsked:
        case kSelectPreviousAsked:
          // The timer runs from 0.25 to 0.5, taking the slides from rest to the turn. Only then
          // does the cursor move, wrapping both ways: with 5 stories, next from 4 gives 0.
          s.SelectTimer += dt;
          if (s.SelectTimer < 0.5f) return 0;
          if (s.SelectStep == kSelectNextAsked)
            s.Cursor = s.Cursor + 1 >= count ? 0 : s.Cursor + 1;
          else
            s.Cursor = s.Cursor == 0 ? count - 1 : s.Cursor - 1;
          PlaySoundVoice(kStoryCursorSound, 0, 0, true);
          LoadSelectPicture(s.Cursor);
          s.SelectTimer = 0.5f;
          s.SelectStep = s.SelectStep == kSelectNextAsked ? kSelectSettleNext : kSelectSettlePrevious;
          return 0;
        default:
          // Settling runs the timer back down to 0.25, where the slides are at rest again.
          s.SelectTimer -= dt;
          if (s.SelectTimer <= 0.25f) {
            s.SelectTimer = 0.25f;
            s.SelectStep = kSelectIdle;
          }
          return 0;
      }
    }
    case 3:
    case 5:
      // Waits for the title voice, then a further 0.25 s, before the music stops. Sub-state 3
      // moves on to 4 and sub-state 5 moves on to 6.
      if (IsSoundVoicePlaying(uint16_t(kStoryTitleVoices + s.Cursor), 0)) return 0;
      s.SelectTimer += dt;
      if (s.SelectTimer < 0.5f) return 0;
      StopSound(kStorySelectMusic);
      s.SelectTimer = 0.5f;
      ++s.SubState;
      return 0;
    case 4:
      // The story is read only once the panel has fully faded.
      if (!FadeOutStep(&s.PanelAlpha, &s.FadeMs, 15)) return 0;
      ClearLoadFailures();
      if (!ReadChosenStory()) {
        ShowLoadFailures("故事无法开始");
        BackToChoosing();
        return 0;
      }
      s.StoryIndex = s.Cursor;
      if (CPackFile* pack = Pack(kPackGameData)) LoadTextureFromPack(pack, "Texture\\Title\\Title_01.dds", kStoryTitleTexture);
      EnterStoryStageCommands();
      s.SelectTimer = 0.0f;
      s.Cursor = 0;
      // Cleared because the prologue reuses SelectStep as its music-started flag.
      s.SelectStep = 0;
      s.PhaseMs = 0;
      s.State = kStoryPrologueState;
      s.SubState = 0;
      return 0;
    case 6: {
      const bool done = FadeOutStep(&s.FadeAlpha, &s.FadeMs, 15);
      PanelFollowsDown();
      // -1 ends the scene and returns to the title.
      return done ? -1 : 0;
    }
    default:
      return 0;
  }
}

// ---- state 1: prologue -----------------------------------------------------------------------

int UpdateStoryPrologue() {
  StoryScene& s = g_StoryScene;
  TurnRings();
  const uint32_t ms = GetFrameMs();
  // Stops the prologue music only if SelectStep shows it was started, then clears the flag.
  auto stopMusic = [&s] {
    if (s.SelectStep) StopSound(kStoryPrologueMusic);
    s.SelectStep = 0;
  };
  switch (s.SubState) {
    case 0:
      if (FadeInStep(&s.PanelAlpha, &s.FadeMs, 15)) {
        s.SubState = 1;
        s.PhaseMs = 0;
      }
      return 0;
    case 1:
      s.PhaseMs += ms;
      // The prologue music starts once, after kPrologueMusicAfterMs of scrolling.
      if (s.PhaseMs > kPrologueMusicAfterMs && !s.SelectStep) {
        FadeSoundVoice(kStoryPrologueMusic, 0, kSoundFadeUp, -10000, 0, 500);
        PlayStreamSound(kStoryPrologueMusic, 0, -1.0f);
        s.SelectStep = 1;
      }
      // The text ends after PrologueCount lines of kPrologueLineMs each plus a tail; button 1
      // skips straight to the load.
      if (s.PhaseMs >= uint32_t(g_StoryData.PrologueCount) * kPrologueLineMs + kPrologueTailMs)
        s.SubState = 2;
      else if (Pressed() & kInputButton1)
        s.SubState = 3;
      return 0;
    case 2:
      // A slow fade (step 3) removes the text before the closing picture.
      if (FadeOutStep(&s.PanelAlpha, &s.FadeMs, 3)) {
        s.SubState = 4;
        s.PhaseMs = 0;
      }
      return 0;
    case 3: {
      const bool done = FadeOutStep(&s.FadeAlpha, &s.FadeMs, 15);
      PanelFollowsDown();
      if (!done) return 0;
      stopMusic();
      s.State = kStoryLoad;
      s.SubState = 0;
      s.PhaseMs = 0;
      return 0;
    }
    case 4:
      if (FadeInStep(&s.PanelAlpha, &s.FadeMs, 9)) {
        s.PanelAlpha = 0;
        s.SubState = 5;
      }
      return 0;
    case 5:
      // Waits one second before fading the closing picture in.
      if (s.PhaseMs < 1000) {
        s.PhaseMs += ms;
        return 0;
      }
      if (FadeInStep(&s.PanelAlpha, &s.FadeMs, 9)) {
        s.SubState = 6;
        s.PhaseMs = 0;
      }
      return 0;
    case 6:
      if (Pressed() & kInputButton1) s.SubState = 7;
      return 0;
    case 7: {
      const bool done = FadeOutStep(&s.FadeAlpha, &s.FadeMs, 15);
      PanelFollowsDown();
      if (!done) return 0;
      stopMusic();
      // The select picture is freed before the stage load.
      ReleaseTexture(kStorySelectTexture);
      s.State = kStoryLoad;
      s.SubState = 0;
      s.PhaseMs = 0;
      return 0;
    }
    default:
      return 0;
  }
}

// ---- state 3: intro card ---------------------------------------------------------------------

namespace {

// The cast takes its event pose for the script: standby weapon, face held still.
void PoseForEvents() {
  StoryScene& s = g_StoryScene;
  const StoryStage* st = CurrentStoryStage();
  // Stops at the stage's cast count and the array size, skips empty slots, and does nothing
  // without a stage.
  for (int i = 0; st && i < st->castCount && i < kMaxStoryCast; ++i) {
    CChara* c = s.Charas[i];
    if (!c) continue;
    c->SetPosition(&st->Cast[i].EventPosition);
    c->SetRotation(&st->Cast[i].EventRotation);
    c->GetStatus()->HeldPart = c->StartPart;
    c->GetStatus()->FaceFrozen = 1;
    c->ChangeAnimation(st->Cast[i].EventMotion, 1, 1);
  }
}

}  // namespace

int UpdateStoryIntroCard() {
  StoryScene& s = g_StoryScene;
  switch (s.SubState) {
    case 0:
      // CardMusic makes the story music start only once per card.
      if (!s.CardMusic) {
        FadeSoundVoice(kStoryMusicSound, 0, kSoundFadeUp, -10000, 0, 500);
        // With a positive loop start the music loops from there; otherwise it is played on a free
        // voice.
        if (g_StoryData.MusicLoopStart > 0.0f)
          PlaySoundLooped(kStoryMusicSound, 0, g_StoryData.MusicLoopStart);
        else
          PlaySoundOnFreeVoice(kStoryMusicSound, 0, true);
        s.CardMusic = 1;
        s.PhaseMs = 0;
      }
      if (FadeInStep(&s.PanelAlpha, &s.FadeMs, 9)) s.SubState = 1;
      return 0;
    case 1:
      s.PhaseMs += GetFrameMs();
      // The card stays up for kIntroCardMs or until button 1; the music then fades down over 100.
      if (s.PhaseMs >= kIntroCardMs || (Pressed() & kInputButton1)) {
        FadeSoundVoice(kStoryMusicSound, 0, kSoundFadeDown, 0, -10000, 100);
        s.SubState = 2;
      }
      return 0;
    case 2:
      if (!FadeOutStep(&s.PanelAlpha, &s.FadeMs, 9)) return 0;
      // Cleared so the next stage's card starts its music again.
      s.CardMusic = 0;
      s.State = kStoryEventsBefore;
      s.SubState = 0;
      s.PhaseMs = 0;
      // The cast takes its event pose as the events before the battle begin.
      PoseForEvents();
      return 0;
    default:
      return 0;
  }
}

// ---- state 9: ending -------------------------------------------------------------------------

int UpdateStoryEnding() {
  StoryScene& s = g_StoryScene;
  TurnRings();
  GameState* gs = GetGameState();
  switch (s.SubState) {
    case 0:
      if (FadeInStep(&s.FadeAlpha, &s.FadeMs, 15)) {
        s.SubState = 1;
        s.PhaseMs = 0;
      }
      // The ending text fades in with the screen.
      s.EndingAlpha = s.FadeAlpha;
      return 0;
    case 1: {
      // The text ends after EndingCount lines of kPrologueLineMs each plus kEndingTailMs.
      const uint32_t end = uint32_t(g_StoryData.EndingCount) * kPrologueLineMs + kEndingTailMs;
      if (s.PhaseMs < end) {
        // Once any story was cleared, a held button hurries the text along.
        const bool hurry = Held() != 0 && gs->UnlockFlags != 0;
        // A 16 ms frame advances the text by 176 ms while hurrying.
        s.PhaseMs += GetFrameMs() * (hurry ? kEndingFastForward : 1);
        return 0;
      }
      if (FadeOutStep(&s.EndingAlpha, &s.FadeMs, 5)) s.SubState = 2;
      return 0;
    }
    case 2:
      if (FadeInStep(&s.PanelAlpha, &s.FadeMs, 8)) s.SubState = 3;
      return 0;
    case 3:
      // Any pressed button moves on.
      if (Pressed()) s.SubState = 4;
      return 0;
    case 4:
      if (!FadeOutStep(&s.PanelAlpha, &s.FadeMs, 5)) return 0;
      StopAllSounds(true);
      // Asked before this story's bit is set below, so a player's very first clear finds no flags
      // and sees the notice.
      s.SubState = ShowsStoryUnlockNotice(gs->UnlockFlags, uint8_t(s.StoryIndex)) ? 5 : 8;
      return 0;
    case 5:
      if (FadeInStep(&s.PanelAlpha, &s.FadeMs, 15)) s.SubState = 6;
      return 0;
    case 6:
      if (Pressed()) s.SubState = 7;
      return 0;
    case 7:
      if (FadeOutStep(&s.PanelAlpha, &s.FadeMs, 15)) s.SubState = 8;
      return 0;
    case 8:
      if (!FadeOutStep(&s.FadeAlpha, &s.FadeMs, 5)) return 0;
      // Masking with 31 keeps the shift within the 32-bit flags; the flag is saved before -1
      // returns the scene to the title.
      gs->UnlockFlags |= 1u << (s.StoryIndex & 31);
      SaveGameConfig();
      return -1;
    default:
      return 0;
  }
}
