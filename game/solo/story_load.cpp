// The story scene's stage load, reload and free, and their rules: the difficulty's effect on
// each cast member, and the ending's unlock notice.
#include <algorithm>

#include "game/solo/story_scene.h"

#include "engine/app.h"
#include "engine/effect.h"
#include "engine/pack.h"
#include "engine/texture_slots.h"
#include "game/battle/computer_chara.h"
#include "game/battle/shot.h"
#include "game/battle/stage.h"
#include "game/fighter/chara_util.h"
#include "game/settings/settings.h"
#include "game/shell/load_report.h"
#include "game/shell/loader.h"
#include "game/shell/progress.h"
#include "game/shell/startup.h"
#include "game/shell/unity.h"
#include "game/versus/loading_indicator.h"  // LoadingScreenThread
#include "game/versus/versus_scene.h"
#include "services/sound.h"

namespace {

// Clamps to 0..4: an AI level of 1 lowered by 2 gives 0, and 3 raised by 2 gives 4.
uint8_t Level(int level) { return uint8_t(std::clamp(level, 0, 4)); }

}  // namespace

// Only the Level, Damage and Regen fields can change; Awakening is always the entry's own value.
StoryHandicap AdjustStoryHandicap(uint8_t difficulty, bool ally, const StageCharaEntry& e) {
  static const int kAdjust[4] = {-2, 0, 1, 2};
  StoryHandicap h{e.AiLevel, e.DamageTakenLevel, e.MagicRegenLevel, e.AwakeningGainLevel};
  // Difficulties above 3 use the hardest adjustment.
  const int adjust = kAdjust[std::min<int>(difficulty, 3)];
  if (ally) {
    // Allies of the player keep the entry's handicaps; only at difficulty 3 or above is their AI
    // level lowered by 2.
    if (difficulty >= 3) h.Level = Level(e.AiLevel - 2);
    return h;
  }
  h.Level = Level(e.AiLevel + adjust);
  if (difficulty >= 3) {
    const int d = e.DamageTakenLevel;
    // At the hardest setting opponents take more damage, less so at higher levels. d = 2 becomes
    // 4, d = 5 becomes 6, and d = 7 or more is unchanged. Their regen rises by one, capped at 3.
    h.Damage = uint8_t(d < 3 ? d + 2 : d < 7 ? d + 1 : d);
    h.Regen = uint8_t(std::min(e.MagicRegenLevel + 1, 3));
  } else if (difficulty == 0) {
    // On the easiest setting opponents' damage level drops by one, floored at 0.
    h.Damage = uint8_t(e.DamageTakenLevel > 0 ? e.DamageTakenLevel - 1 : 0);
  }
  return h;
}

// UpdateStoryEnding sets bit 1 << story after asking, so the notice shows on the first clear of
// any story and on the first clear of story 8 (0x100) or 9 (0x200).
bool ShowsStoryUnlockNotice(uint32_t flags, uint8_t story) {
  if (flags == 0) return true;
  if (story == 8 && !(flags & 0x100)) return true;
  if (story == 9 && !(flags & 0x200)) return true;
  return false;
}

// ---- the stage's load and free ------------------------------------------------------------

const char* const g_StoryLoadingPictures[kStoryLoadingPictureCount] = {
    "Texture\\Loading\\Loading_01.dds", "Texture\\Loading\\Loading_02.dds", "Texture\\Loading\\Loading_03.dds",
    "Texture\\Loading\\Loading_04.dds", "Texture\\Loading\\Loading_05.dds", "Texture\\Loading\\Loading_06.dds",
    "Texture\\Loading\\Loading_07.dds", "Texture\\Loading\\Loading_14.dds", "Texture\\Loading\\Loading_15.dds",
    "Texture\\Loading\\Loading_16.dds", "Texture\\Loading\\Loading_17.dds", "Texture\\Loading\\Loading_18.dds",
    "Texture\\Loading\\Loading_19.dds", "Texture\\Loading\\Loading_20.dds", "Texture\\Loading\\Loading_21.dds",
    "Texture\\Loading\\Loading_22.dds", "Texture\\Loading\\Loading_23.dds", "Texture\\Loading\\Loading_25.dds",
    "Texture\\Loading\\Loading_28.dds",
};

namespace {

// Index into Motion for the pose each chara takes on load.
constexpr uint8_t kMotionIdle = 0;
// Only the last three of the 19 loading pictures, indexes 16 to 18, come from the first extra
// pack.
constexpr int kFirstExtraPicture = 16;  // from here on the pictures are in the first extra pack

// Holds the loader lock only while a loading-screen thread may draw.
struct LoaderScope {
  // The destructor unlocks on every return path, including the early false returns in SetUpStage.
  // Copying is deleted so one lock is never released twice.
  explicit LoaderScope(bool withLock) : locked(withLock) {
    if (locked) LockLoader();
  }
  ~LoaderScope() {
    if (locked) UnlockLoader();
  }
  LoaderScope(const LoaderScope&) = delete;
  LoaderScope& operator=(const LoaderScope&) = delete;
  bool locked;
};

// Renames the key's fields into camera arguments; fields not set here stay zero.
CameraArgs ArgsOf(const CameraKey& k) {
  CameraArgs a{};
  a.Distance = k.Distance;
  a.Elevation = k.Pitch;
  a.Azimuth = k.Yaw;
  a.Offset = k.Offset;
  a.RollFollows = k.UpFollows;
  a.Duration = k.Time;
  return a;
}

// Steps 2 to 7 of a stage's load. With the loading thread running every device load is done
// inside the loader lock. False when a chara or the stage did not load; what was made is
// freed by FreeStoryStage.
bool SetUpStage(bool threaded) {
  StoryScene& s = g_StoryScene;
  StoryStage* st = CurrentStoryStage();
  // These checks fail before anything is made, so nothing needs freeing.
  if (!st || !st->Cast || st->castCount == 0) return false;
  // Caps the cast at the size of Charas.
  const int cast = std::min<int>(st->castCount, kMaxStoryCast);

  // Cleared first so that FreeStoryStage's null check skips slots this load never filled.
  for (CChara*& c : s.Charas) c = nullptr;
  for (int i = 0; i < cast; ++i) {
    // The lock is taken for each chara, so the loading thread can draw between charas.
    LoaderScope lock(threaded);
    CChara* c = i == 0 ? static_cast<CChara*>(new CPlayerChara) : new CComputerChara;
    // The chara is stored before its resources load, so a failure still leaves it for
    // FreeStoryStage to delete.
    s.Charas[i] = c;
    const uint8_t id = st->Cast[i].CharaId;
    const CCharaData* def = GetCharaData(id);
    if (!def || !LoadCharaResources(id)) return false;
    // Copies the definition into the object's CCharaData part only.
    static_cast<CCharaData&>(*c) = *def;
  }

  {
    LoaderScope lock(threaded);
    if (!GetStage(st->StageId) || !LoadStageResources(st->StageId)) return false;
    s.Stage = GetStage(st->StageId);
    s.BattleMusicId = PlayBattleBgm(st->BattleMusic, 16);
  }

  // This lock lasts until the function returns.
  LoaderScope lock(threaded);  // the set-up below still makes animation instances
  ResetStoryTeams(st);
  const uint8_t difficulty = GetSettings()->Difficulty;
  const uint8_t playerTeam = st->Cast[0].Team;
  for (int i = 0; i < cast; ++i) {
    CChara* c = s.Charas[i];
    const StageCharaEntry& e = st->Cast[i];
    // Each cast slot i gets its own bit, 1 << i.
    c->ResetForBattle(1u << i, e.Team, e.Costume);
    // Every member first gets the entry's handicaps; computer charas have theirs replaced below by
    // the difficulty-adjusted values.
    c->SetBattleHandicap(0, e.DamageTakenLevel, e.MagicRegenLevel, e.AwakeningGainLevel);
    c->CreateAnimInstances();
    c->SetPosition(&e.BattlePosition);
    c->SetRotation(&e.BattleRotation);
    // The first onFieldCount cast members start on the field.
    c->SetOnField(i < st->onFieldCount ? 1 : 0);
    c->ChangeAnimation(c->Motion[kMotionIdle], 1, 1);
    if (i == 0) {
      static_cast<CPlayerChara*>(c)->SetPadIndex(0);
      SetListenerPosition(c->GetPosition(), 0);
      continue;
    }
    // A member counts as an ally when it shares the player's team.
    const StoryHandicap h = AdjustStoryHandicap(difficulty, e.Team == playerTeam, e);
    auto* ai = static_cast<CComputerChara*>(c);
    ai->SetLevelAndHandicap(h.Level, 0, h.Damage, h.Regen, h.Awakening);
    ai->ChooseProfile();
  }

  s.TimeLeft = st->TimeLimit;
  s.Camera = CameraRig{};
  const CameraKey& key = g_IntroCameraKeys[0];
  s.Charas[0]->PlaceCameraAround(&s.Camera, key.Distance, key.Pitch, key.Yaw, &key.Offset, key.UpFollows, nullptr);
  s.LastCamera = ArgsOf(key);
  s.EventCamera = 1;
  // The player targets the first member on another team; with none, no target is set.
  for (int i = 1; i < cast; ++i)
    if (s.Charas[i]->GetTeam() != s.Charas[0]->GetTeam()) {
      s.Charas[0]->SetTarget(s.Charas[i]);
      break;
    }
  SetCurrentStage(s.Stage);

  s.ColorLevel = 0.0f;
  s.Red = s.Green = s.Blue = 0;
  s.PhaseMs = 0;
  // The stage opens fully faded with its panel hidden.
  s.FadeAlpha = 255;
  s.PanelAlpha = 0;
  return true;
}

bool LoadPicture(int index) {
  CPackFile* packs = GetPackFiles();
  if (!packs) return false;
  // Indexes 16 and above are read from the extra pack.
  CPackFile* pack = &packs[index < kFirstExtraPicture ? kPackGameData : kPackExData01];
  return LoadTextureFromPack(pack, g_StoryLoadingPictures[index], kStoryLoadingTexture);
}

}  // namespace

int LoadStoryStage() {
  StoryScene& s = g_StoryScene;
  // On failure the state is unchanged, so state 2 runs again next frame with a new random pick out
  // of the 19 pictures.
  if (!LoadPicture(GameRandom() % kStoryLoadingPictureCount)) return 0;  // another one next frame
  // Cleared so that ShowLoadFailures reports only this load's failures.
  ClearLoadFailures();
  // Started only once the picture is loaded, since the loading screen draws it.
  StartLoadingThread(LoadingScreenThread);
  if (!SetUpStage(true)) {
    // The lock was left by the scope that failed; the thread ends before the picture goes.
    StopLoadingScreen();
    ReleaseTexture(kStoryLoadingTexture);
    ShowLoadFailures("故事无法继续");
    // -1 makes UpdateStoryScene end the scene and return to the title.
    return -1;
  }
  if (s.Retrying) {
    // A retry skips the intro card and the events: the battle intro, its music playing.
    s.Retrying = 0;
    s.State = kStoryBattleIntro;
    s.SubState = 0;
    // Resumes the battle music from its loop point.
    PlayStreamSound(kStoryBattleMusic, 0, BattleBgmLoopStart(s.BattleMusicId));
  } else {
    s.State = kStoryIntroCard;
    s.SubState = 0;
  }
  StopLoadingScreen();
  ReleaseTexture(kStoryLoadingTexture);
  return 0;
}

int ReloadStoryStage() {
  StoryScene& s = g_StoryScene;
  ClearLoadFailures();
  // No loading thread runs here, so SetUpStage takes no lock.
  if (!SetUpStage(false)) {
    ShowLoadFailures("故事无法继续");
    return -1;
  }
  // A reload continues with the events after the battle.
  s.State = kStoryEventsAfter;
  s.SubState = 0;
  return 0;
}

void FreeStoryStage(bool stopSounds) {
  StoryScene& s = g_StoryScene;
  if (stopSounds) StopAllSounds(true);
  ClearShots();
  DestroyAllEffects();
  for (int i = 0; i < kMaxStoryCast; ++i) {
    CChara* c = s.Charas[i];
    if (!c) continue;
    // The listener is cleared before its chara is destroyed.
    SetListenerPosition(nullptr, uint8_t(i));
    c->Destroy();
    delete c;
    // Nulled so that a second call skips the slot.
    s.Charas[i] = nullptr;
  }
  // Only a loaded stage is released; the pointers are cleared either way.
  if (s.Stage) s.Stage->ReleaseResources();
  s.Stage = nullptr;
  SetCurrentStage(nullptr);
  s.Paused = 0;
  s.FadeMs = 0;
  s.TimeLeft = 0.0f;
  s.PhaseMs = 0;
  s.Cursor = 0;
  s.ConfirmCursor = 0;
  s.SelectStep = 0;
  s.ConfirmDecided = 0;
  s.SubState = 0;
  s.FadeAlpha = 0;
}
