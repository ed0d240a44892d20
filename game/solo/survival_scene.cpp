// The survival scene's globals, task callbacks, select and loading states, the stage-end step
// and the result. The intro, battle and stage-end states are in survival_battle.cpp, the
// screens in survival_draw.cpp.
#include "game/solo/survival_scene.h"

#include <cstdlib>

#include "engine/app.h"
#include "engine/effect.h"
#include "engine/geometry.h"
#include "engine/pack.h"
#include "engine/task.h"
#include "engine/textcache.h"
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
#include "game/solo/solo_layout.h"
#include "game/solo/story_layout.h"
#include "game/versus/loading_indicator.h"
#include "services/input.h"
#include "services/sound.h"

SurvivalScene g_SurvivalScene;
// Fighters are the leading non-null entries up to kSurvivalFighters; ClearSurvivalBattle walks all
// 32.
CChara* g_SurvivalCharas[32];
BattleSetup g_SurvivalSetup;
uint8_t g_SurvivalState;
uint8_t g_SurvivalSubState;
CameraRig g_SurvivalCamera;
// The place name handed to the unlock text of the result.
const char* const kTrainingGroundName = "训练场";

namespace {

namespace sl = solo_layout;

constexpr uint8_t kMotionIdle = 0;
constexpr uint8_t kCharaOut = 16;
constexpr uint16_t kLoadingPictureSlot = 0;
constexpr uint8_t kKeyEscape = 0x01;
// Any of these four buttons picks the chara; the lowest pressed one counting from kInputButton1
// picks its colour.
constexpr uint16_t kButtons1To4 = 0xF0;
// The player's damage level on every stage; computers take the stage's own.
constexpr uint8_t kPlayerDamageLevel = 5;
constexpr const char* kSelectSheet = "Texture\\Battle\\Select_07.dds";

CPackFile* Pack(int id) { return &GetPackFiles()[id]; }

// The select picture of a character into texture 9: the story pack's, else the second
// expansion pack's.
void LoadSelectPicture(uint8_t id) {
  if (id >= sizeof story_layout::kStorySelectPictures / sizeof story_layout::kStorySelectPictures[0]) return;
  const char* name = story_layout::kStorySelectPictures[id];
  CPackFile* pack = Pack(kPackStoryData)->FindEntry(name) ? Pack(kPackStoryData) : Pack(kPackExData02);
  LoadTextureFromPack(pack, name, kSurvivalPictureTexture);
}

// A cursor past the listed charas (at most 14) falls back to the first entry.
uint8_t CursorCharacter() {
  const GameState* gs = GetGameState();
  const uint32_t n = gs->SelectableCharaCount < 14 ? gs->SelectableCharaCount : 14;
  return g_SurvivalScene.Cursor < n ? gs->CharaList[g_SurvivalScene.Cursor] : gs->CharaList[0];
}

// Clears the per-stage and menu values only: stages cleared, totals, carried life and opponent
// history survive into the next stage.
void ResetValues() {
  SurvivalScene& s = g_SurvivalScene;
  s.MenuOpen = 0;
  s.Timer = 0;
  s.TimeLeft = 0;
  s.Cursor = 0;
  s.ConfirmCursor = 0;
  s.Slide = 0;
  s.ChoiceMade = 0;
  g_SurvivalSubState = 0;
  s.Fade = 0;
}

// Adapts rand to the draw callback of DrawSurvivalOpponent.
int RandomDraw(void*) { return rand(); }

}  // namespace

// Indexed by g_SurvivalState, so the order must follow the state values 0..5.
const SurvivalStateHandler g_SurvivalStateTable[kSurvivalStateCount] = {
    SurvivalSelectState, SurvivalLoadingState,  SurvivalIntroState,
    SurvivalBattleState, SurvivalStageEndState, SurvivalResultState,
};

// ---- the task -------------------------------------------------------------------------------

int InitSurvivalScene() {
  g_SurvivalState = kSurvivalSelect;
  g_SurvivalSubState = 0;
  g_SurvivalCamera = CameraRig{};
  for (CChara*& c : g_SurvivalCharas) c = nullptr;
  g_SurvivalScene = SurvivalScene{};
  g_SurvivalSetup = BattleSetup{};
  // Placeholder until the loading state sets the stage's fighter count.
  g_SurvivalSetup.HumanCount = 32;
  g_SurvivalSetup.AwakeningGain = 1;
  g_SurvivalSetup.MagicRegen = 1;
  g_SurvivalSetup.ComputerLevel = 2;
  g_SurvivalSetup.TimeRule = 2;
  LoadTextureFromPack(Pack(kPackStoryData), story_layout::kSelectFrameSheet, kSurvivalFrameTexture);
  // The select picture starts on the chara under cursor 0.
  LoadSelectPicture(CursorCharacter());
  LoadTextureFromPack(Pack(kPackGameData), kSelectSheet, kSurvivalSheetTexture);
  AddTask(1, UpdateSurvivalScene, ReleaseSurvivalScene, DrawSurvivalScene);
  return 1;
}

int UpdateSurvivalScene(TaskNode* node) {
  UpdateInput();
  // An out-of-range state does nothing; only a handler's -1 ends the scene.
  if (g_SurvivalState >= kSurvivalStateCount || g_SurvivalStateTable[g_SurvivalState]() != -1) return 0;
  // The destroy callback runs at the start of the next pass, before the title loads.
  node->state = kTaskRemove;
  ChangeScene(kSceneTitle);
  return 0;
}

int ReleaseSurvivalScene(TaskNode*) {
  ClearSurvivalBattle();
  ResetBattleResources();
  ReleaseTexture(kSurvivalFrameTexture);
  ReleaseTexture(kSurvivalPictureTexture);
  ReleaseTexture(kSurvivalSheetTexture);
  return 0;
}

// Shared by the destroy callback and the stage-end step: stops every sound, clears shots and
// effects, destroys and deletes each chara in all 32 slots, releases the stage's resources without
// deleting it, then resets the per-stage values.
void ClearSurvivalBattle() {
  StopAllSounds(true);
  ClearShots();
  DestroyAllEffects();
  for (int i = 0; i < 32; ++i) {
    CChara* c = g_SurvivalCharas[i];
    if (!c) continue;
    SetListenerPosition(nullptr, uint8_t(i));
    c->Destroy();
    delete c;
    g_SurvivalCharas[i] = nullptr;
  }
  if (g_SurvivalScene.Stage) g_SurvivalScene.Stage->ReleaseResources();
  g_SurvivalScene.Stage = nullptr;
  SetCurrentStage(nullptr);
  ResetValues();
}

// Counts up to the first empty slot: with slots [A, B, null, D] it returns 2 and D is never
// updated or drawn.
int SurvivalFighterCount() {
  int n = 0;
  while (n < kSurvivalFighters && g_SurvivalCharas[n]) ++n;
  return n;
}

namespace {

// One bit per team 0..3 that still has a fighter with life that is not out: teams 0 and 2 standing
// give 0b101 = 5. Team numbers 4 and above are never counted.
uint32_t TeamsStanding() {
  uint32_t teams = 0;
  for (int i = 0; i < SurvivalFighterCount(); ++i) {
    CChara* c = g_SurvivalCharas[i];
    const CharaStatus* s = c->GetStatus();
    if (s->Life > 0.0f && s->ActionState != kCharaOut && c->GetTeam() < 4) teams |= 1u << c->GetTeam();
  }
  return teams;
}

}  // namespace

// Both are recomputed from the fighters on each call.
bool IsSurvivalBattleOver() { return sl::SurvivalOver(TeamsStanding(), g_SurvivalScene.TimeLeft); }
uint8_t GetSurvivalWinner() { return sl::SurvivalWinner(TeamsStanding()); }

// ---- state 0 --------------------------------------------------------------------------------

namespace {

int Choose() {
  SurvivalScene& s = g_SurvivalScene;
  if (IsExitDialogOpen()) {
    // While the exit dialog is open it takes all input; its -1 switches to the leaving sub-state.
    if (UpdateExitDialog() == -1) g_SurvivalSubState = kSurvivalLeaving;
    return 0;
  }
  const GameState* gs = GetGameState();
  const uint32_t count = gs->SelectableCharaCount < 14 ? gs->SelectableCharaCount : 14;
  const float dt = GetFrameSeconds();
  // During a slide input is ignored: half a second of sliding, then the cursor moves and the new
  // picture loads, then a settle from 0.5 down to 0.25 s.
  switch (s.Slide) {
    case kSlideNext:
    case kSlidePrevious:
      s.SlideTimer += dt;
      if (s.SlideTimer >= 0.5f) {
        if (count > 0) {
          if (s.Slide == kSlideNext)
            s.Cursor = s.Cursor + 1 < count ? s.Cursor + 1 : 0;
          else
            s.Cursor = s.Cursor > 0 ? s.Cursor - 1 : count - 1;
        }
        PlaySoundVoice(kSoundCursor, 0, 0, true);
        LoadSelectPicture(CursorCharacter());
        s.Slide = s.Slide == kSlideNext ? kSlideSettleNext : kSlideSettlePrevious;
        s.SlideTimer = 0.5f;
      }
      return 0;
    case kSlideSettleNext:
    case kSlideSettlePrevious:
      s.SlideTimer -= dt;
      if (s.SlideTimer <= 0.25f) {
        s.SlideTimer = 0.25f;
        s.Slide = kSlideIdle;
      }
      return 0;
    default:
      break;
  }
  const PlayerInput* p1 = GetPlayerInput(0);
  const uint16_t held = p1 ? p1->held : 0, pressed = p1 ? p1->pressed : 0;
  // Held, not pressed: holding left asks for the next entry and right for the previous, repeating
  // about every 0.75 s.
  if (held & kInputLeft)
    s.Slide = kSlideNext;
  else if (held & kInputRight)
    s.Slide = kSlidePrevious;
  if (pressed & kButtons1To4) {
    g_SurvivalSubState = kSurvivalChosen;
    const uint8_t id = CursorCharacter();
    PlayerSlot& slot = g_SurvivalSetup.Slots[0];
    slot.CharaChoice = id;
    uint8_t colour = 0;
    while (!(pressed & (kInputButton1 << colour))) ++colour;
    slot.Colour = colour;
    const CCharaData* def = GetCharaData(id);
    // A chara without data ends the scene.
    if (!def) return -1;
    // The run starts with the chara's full life; later stages get what CarriedLife leaves.
    s.CarriedLife = def->MaxLife;
    PlaySoundVoice(uint16_t(kFirstSelectVoice + id), 0, 0, true);
  } else if (IsKeyDown(kKeyEscape)) {
    // Escape opens the exit dialog only on a frame where no chara was chosen.
    OpenExitDialog();
  }
  return 0;
}

}  // namespace

int SurvivalSelectState() {
  // The two backdrop discs turn 20 units per second in opposite directions.
  const float turn = 20.0f * GetFrameSeconds();
  g_BackdropDiscs[0].angles.z += turn;
  g_BackdropDiscs[1].angles.z -= turn;
  SurvivalScene& s = g_SurvivalScene;
  switch (g_SurvivalSubState) {
    case kSurvivalFadeIn:
      // The select music starts once per visit with a volume fade up over 500; MusicOn then
      // follows the fade up as a level.
      if (s.MusicOn == 0) {
        FadeSoundVoice(kSelectMusic, 0, kSoundFadeUp, -10000, 0, 500);
        PlayStreamSound(kSelectMusic, 0, kSelectMusicLoopStart);
        s.MusicOn = 1;
      }
      if (FadeInStep(&s.Fade, &s.Timer, 15)) g_SurvivalSubState = kSurvivalArriving;
      if (s.MusicOn < s.Fade) s.MusicOn = s.Fade;
      return 0;
    case kSurvivalArriving:
      s.SlideTimer += GetFrameSeconds();
      if (s.SlideTimer >= 0.6f) {
        g_SurvivalSubState = kSurvivalChoosing;
        // Leaves the slide timer at 0.25, the value a finished settle rests on.
        s.SlideTimer = 0.25f;
      }
      return 0;
    case kSurvivalChoosing:
      return Choose();
    case kSurvivalChosen:
    case kSurvivalLeaving:
      // Waits for the chara's select voice to end before counting the half second.
      if (IsSoundVoicePlaying(uint16_t(kFirstSelectVoice + CursorCharacter()), 0)) return 0;
      s.SlideTimer += GetFrameSeconds();
      if (s.SlideTimer >= 0.5f) {
        // The increment steps each to the sub-state numbered after it, so the enum order decides
        // whether the scene loads or leaves.
        ++g_SurvivalSubState;
        s.SlideTimer = 0.5f;
        StopSound(kSelectMusic);
      }
      return 0;
    case kSurvivalToLoad: {
      const bool black = FadeOutStep(&s.Fade, &s.Timer, 15);
      // MusicOn follows the fade down as the screen goes black.
      s.MusicOn = s.Fade;
      if (black) {
        s.Cursor = 0;
        g_SurvivalSubState = 0;
        g_SurvivalState = kSurvivalLoading;
      }
      return 0;
    }
    case kSurvivalLeave: {
      const bool black = FadeOutStep(&s.Fade, &s.Timer, 15);
      s.MusicOn = s.Fade;
      // Leaving returns -1 only once the screen is black.
      return black ? -1 : 0;
    }
    default:
      return 0;
  }
}

// ---- state 1 --------------------------------------------------------------------------------

namespace {

// Ends the loading screen, releases the loading picture and lists the files that failed; charas
// already created stay in the table until the destroy callback frees them.
int FailLoad() {
  EndLoadingScreen();
  ReleaseTexture(kLoadingPictureSlot);
  // The scene gives up and goes back to the title; the player learns which file to restore.
  ShowLoadFailures("对战无法开始");
  return -1;
}

}  // namespace

int SurvivalLoadingState() {
  SurvivalScene& s = g_SurvivalScene;
  BattleSetup& setup = g_SurvivalSetup;
  GameState* gs = GetGameState();
  // Failures of a previous load are cleared before this stage's loads can add theirs.
  ClearLoadFailures();
  DrawLoadingPicture();
  StartLoadingThread(LoadingScreenThread);

  // The stage's fighter count, time rule, computer level, damage level and time limit all follow
  // from the stages cleared so far.
  const sl::SurvivalStageParams p = sl::SurvivalStage(s.StagesCleared);
  setup.HumanCount = p.fighters;
  setup.TimeRule = p.timeRule;
  setup.ComputerLevel = p.computerLevel;

  // The previous stage's charas were already freed by the stage-end step; the table is only
  // cleared here.
  for (CChara*& c : g_SurvivalCharas) c = nullptr;
  for (int i = 0; i < p.fighters; ++i) {
    // Slot 0 is always the player class and every other slot the computer class, which the battle
    // state's casts rely on.
    CChara* c = i == 0 ? static_cast<CChara*>(new CPlayerChara) : new CComputerChara;
    g_SurvivalCharas[i] = c;
    LockLoader();
    const uint8_t id = i == 0 ? setup.Slots[0].CharaChoice
                              : sl::DrawSurvivalOpponent(s.StagesCleared, i, s.OpponentHistory, RandomDraw, nullptr);
    const CCharaData* def = GetCharaData(id);
    if (!def || !LoadCharaResources(id)) return FailLoad();
    // Copies the chara's definition into the chara's own CCharaData part.
    static_cast<CCharaData&>(*c) = *def;
    UnlockLoader();
  }

  LockLoader();
  // The stage is drawn at random from ids 0..8.
  const uint8_t stageId = uint8_t(rand() % 9);
  if (!GetStage(stageId) || !LoadStageResources(stageId)) return FailLoad();
  CStage* stage = GetStage(stageId);
  s.Stage = stage;
  // The set-up below still makes device objects (animation instances, the music's buffer),
  // so the indicator thread stays out until it is done.
  const uint8_t builtin = gs->BuiltinBgmCount ? gs->BuiltinBgmCount : 1;
  const uint8_t musicId = PlayBattleBgm(uint8_t(rand() % builtin), 16);

  for (int i = 0; i < p.fighters; ++i) {
    CChara* c = g_SurvivalCharas[i];
    const bool player = i == 0;
    // The player keeps the colour picked at select; computers get a random colour 0..3.
    c->ResetForBattle(1u << i, player ? 0 : 1, player ? setup.Slots[0].Colour : uint8_t(rand() % 4));
    c->SetBattleHandicap(0, player ? kPlayerDamageLevel : p.damageLevel, setup.MagicRegen, setup.AwakeningGain);
    c->CreateAnimInstances();
    c->SetPosition(stage->GetSpawnPosition(uint8_t(i)));
    c->SetRotation(stage->GetSpawnDirection(uint8_t(i)));
    c->ChangeAnimation(c->Motion[kMotionIdle], 1, 1);
    if (player) {
      static_cast<CPlayerChara*>(c)->SetPadIndex(0);
      // Life and red life start at the carried life, not the chara's maximum.
      c->Status.Life = float(s.CarriedLife);
      c->Status.RedLife = float(s.CarriedLife);
      SetListenerPosition(c->GetPosition(), 0);
    } else {
      auto* ai = static_cast<CComputerChara*>(c);
      ai->SetLevelAndHandicap(p.computerLevel, 0, p.damageLevel, setup.MagicRegen, setup.AwakeningGain);
      ai->ChooseProfile();
    }
  }

  // TimeLimit keeps the start value so the stage-end step can add the time spent, TimeLimit minus
  // TimeLeft.
  s.TimeLeft = s.TimeLimit = p.timeLimit;
  CChara* player = g_SurvivalCharas[0];
  g_SurvivalCamera = CameraRig{};
  // The camera starts on the first intro key so the intro's first frame matches the flight.
  const CameraKey& key = g_IntroCameraKeys[0];
  player->PlaceCameraAround(&g_SurvivalCamera, key.Distance, key.Pitch, key.Yaw, &key.Offset, key.UpFollows, nullptr);
  // Makes DrawnWhole draw every fighter whole until the intro clears it.
  s.IntroCamera = 1;
  // The player targets fighter 1, which every stage has as its first computer.
  player->SetTarget(g_SurvivalCharas[1]);
  SetCurrentStage(stage);
  UnlockLoader();

  g_SurvivalState = kSurvivalIntro;
  g_SurvivalSubState = 0;
  // The intro starts behind a full veil that its first sub-state lowers.
  s.Fade = 255;
  StopLoadingScreen();
  ReleaseTexture(kLoadingPictureSlot);
  PlayStreamSound(kBattleMusic, 0, BattleBgmLoopStart(musicId));
  return 0;
}

// ---- the stage-end step and state 5 ------------------------------------------------------------

void SurvivalStageEndStep() {
  SurvivalScene& s = g_SurvivalScene;
  CChara* player = g_SurvivalCharas[0];
  if (player) {
    if (player->GetTeam() == GetSurvivalWinner()) {
      g_SurvivalState = kSurvivalLoading;
      s.CarriedLife = sl::CarriedLife(player->GetStatus()->Life, s.TimeLeft, player->MaxLife);
      ++s.StagesCleared;
    } else {
      g_SurvivalState = kSurvivalResult;
      if (CTextCache* cache = GetTextCache()) cache->Clear();
    }
    const BattleStats& st = *player->GetBattleStats();
    BattleStats& t = s.Totals.Stats;
    t.KnockOuts += st.KnockOuts;
    t.DamageTaken += st.DamageTaken;
    t.Hits += st.Hits;
    t.Awakenings += st.Awakenings;
    for (int k = 0; k < 3; ++k) t.SlotUses[k] += st.SlotUses[k];
    for (int k = 0; k < 2; ++k) t.SuperUses[k] += st.SuperUses[k];
    if (st.MaxCombo > t.MaxCombo) t.MaxCombo = st.MaxCombo;
    s.Totals.BattleTime += s.TimeLimit - s.TimeLeft;
  } else {
    g_SurvivalState = kSurvivalResult;
  }
  ClearSurvivalBattle();
}

// The texts fade in with the screen; any button fades only the texts (step 5), then the rest with
// every sound stopped, and only then is the best stored and the config saved before returning to
// the title.
int SurvivalResultState() {
  const float turn = 20.0f * GetFrameSeconds();
  g_BackdropDiscs[0].angles.z += turn;
  g_BackdropDiscs[1].angles.z -= turn;
  SurvivalScene& s = g_SurvivalScene;
  switch (g_SurvivalSubState) {
    case 0:
      if (FadeInStep(&s.Fade, &s.Timer, 15)) g_SurvivalSubState = 1;
      s.ResultFade = s.Fade;
      return 0;
    case 1: {
      const PlayerInput* p1 = GetPlayerInput(0);
      if (p1 && p1->pressed) g_SurvivalSubState = 2;
      return 0;
    }
    case 2:
      if (FadeOutStep(&s.ResultFade, &s.Timer, 5)) {
        StopAllSounds(true);
        g_SurvivalSubState = 6;
      }
      return 0;
    case 6: {
      if (!FadeOutStep(&s.Fade, &s.Timer, 5)) return 0;
      GameState* gs = GetGameState();
      // The best is raised only here, as the result closes.
      if (s.StagesCleared > gs->SurvivalBest) gs->SurvivalBest = s.StagesCleared;
      SaveGameConfig();
      return -1;
    }
    default:
      return 0;
  }
}

// ---- the menu ---------------------------------------------------------------------------------

namespace {

int CarryOutSurvivalItem(uint8_t item) {
  // Any other item runs the stage-end step, so continue after a loss leads to the result.
  if (item == kSoloQuit) return -1;  // the run ends unsaved
  SurvivalStageEndStep();
  return 0;
}

// The shared solo menu code reads and writes these scene fields through the pointers and calls
// CarryOutSurvivalItem for the chosen item.
const SoloMenu kSurvivalMenu = {
    &g_SurvivalScene.MenuOpen,      &g_SurvivalSubState,  &g_SurvivalScene.Timer,
    &g_SurvivalScene.Cursor,        &g_SurvivalScene.ConfirmCursor, &g_SurvivalScene.Slide,
    &g_SurvivalScene.ChoiceMade,    &g_SurvivalScene.Fade, SurvivalMenuItems,
    CarryOutSurvivalItem,
};

}  // namespace

const SoloMenu& SurvivalMenu() { return kSurvivalMenu; }
int UpdateSurvivalMenu() { return UpdateSoloMenu(kSurvivalMenu); }
bool UpdateSurvivalConfirm() { return UpdateSoloConfirm(kSurvivalMenu); }
void DrawSurvivalMenu() { DrawSoloMenu(kSurvivalMenu); }
void DrawSurvivalConfirm(const plat::gfx::Rect* screen) { DrawSoloConfirm(kSurvivalMenu, screen); }
