#include "game/shell/title.h"

#include <cstdlib>
#include <vector>

#include "engine/app.h"
#include "engine/camera.h"
#include "engine/drawqueue.h"
#include "engine/effect.h"
#include "engine/geometry.h"
#include "engine/pack.h"
#include "engine/renderstate.h"
#include "engine/sprite.h"
#include "engine/task.h"
#include "engine/textcache.h"
#include "engine/texture_slots.h"
#include "game/battle/stage.h"
#include "game/settings/settings.h"
#include "game/shell/exit_dialog.h"
#include "game/shell/menu_draw.h"
#include "game/shell/scene.h"
#include "game/shell/settings_apply.h"
#include "game/shell/startup.h"
#include "game/shell/unity.h"
#include "services/input.h"
#include "services/movie.h"
#include "services/sound.h"

TitleGlobals g_Title = {};

namespace {

constexpr int kFadeStep = 5;
constexpr uint32_t kSplashHoldMs = 2000;
constexpr float kCameraTurnPerSecond = 15.0f;
// The ring turns this many degrees per 17 ms step.
constexpr float kRingStepDegrees = 8.0f;
constexpr uint32_t kRingStepMs = 17;

// Scenes of the mode items, by item.
constexpr uint8_t kItemScenes[6] = {kSceneStory, kSceneVersus0, kSceneVersus1, kSceneNetVersus, kSceneSurvival,
                                    kSceneMission};

// Title sheet pictures: each mode item normal then lit, then options and quit.
constexpr RECT kItemPictures[8][2] = {
    {{762, 300, 984, 350}, {762, 350, 984, 400}},   {{762, 0, 860, 50}, {857, 0, 955, 50}},
    {{762, 50, 1022, 100}, {762, 100, 1022, 150}},  {{762, 400, 1023, 450}, {762, 450, 1023, 500}},
    {{488, 312, 704, 362}, {488, 364, 704, 414}},   {{488, 416, 704, 466}, {488, 468, 704, 518}},
    {{762, 150, 984, 200}, {762, 200, 984, 250}},   {{762, 250, 860, 300}, {857, 250, 955, 300}},
};
constexpr RECT kSplashLogo = {0, 344, 480, 576};
constexpr RECT kTitleLogo = {0, 0, 760, 303};
constexpr RECT kBottomLabel = {112, 304, 352, 344};

bool MovieSettingOn() { return GetSettings()->OpeningMovie != 0; }

void ClearGlyphs() {
  if (CTextCache* cache = GetTextCache()) cache->Clear();
}

float ScreenScale(RECT* screen) {
  GetScreenRect(screen);
  return LayoutScale(screen->right);
}

void ChooseTitleStage() {
  const GameState* gs = GetGameState();
  g_Title.stage = nullptr;
  if (gs->SelectableStageCount == 0) return;
  int r = rand() % gs->SelectableStageCount;
  uint8_t id = gs->StageList[r];
  LoadStageResources(id);
  g_Title.stage = GetStage(id);
}

void PlayMenuSound(uint16_t slot) { PlaySoundOnFreeVoice(slot, 0, true); }

bool EscDown() { return IsKeyDown(kKeyEscape) != 0; }

// ---- splash --------------------------------------------------------------------------

void StartMenuFromSplash() {
  StartTitleMusic();
  FreeSound(kLogoJingle);  // the jingle plays once per run
  g_Title.subScene = kTitleMenu;
  g_Title.state = 0;
  g_Title.splashShown = 1;
}

void SplashFadeIn() {
  if (!IsSoundVoicePlaying(kLogoJingle, 0)) PlaySoundOnFreeVoice(kLogoJingle, 0, true);
  if (FadeInStep(&g_Title.screenAlpha, &g_Title.timer, kFadeStep)) g_Title.state = 1;
}

void SplashHold() {
  g_Title.timer += GetFrameMs();
  if (g_Title.timer > kSplashHoldMs) {
    ChooseTitleStage();
    g_Title.timer = 0;
    g_Title.state = 2;
  }
}

void SplashFadeOut() {
  if (!FadeOutStep(&g_Title.screenAlpha, &g_Title.timer, kFadeStep)) return;
  StopSound(kLogoJingle);
  if (MovieSettingOn() && StartMovie(0)) {
    ClearGlyphs();
    g_Title.state = 3;
    return;
  }
  // A movie that cannot start would leave the player waiting for a stop time that never
  // comes, so the menu starts at once.
  StartMenuFromSplash();
  ClearGlyphs();
}

bool MovieOver() {
  CMovie* m = GetMovie(0);
  return !m || m->GetState() != CMovie::kRunning || m->GetPosition() >= m->GetStopTime();
}

void SplashMovie() {
  if (GetPlayerInput(0)->pressed || MovieOver()) {
    StartMenuFromSplash();
    StopMovie(0);
    ClearGlyphs();
  }
}

using StateStep = void (*)();
constexpr StateStep kSplashStates[] = {SplashFadeIn, SplashHold, SplashFadeOut, SplashMovie};
static_assert(sizeof kSplashStates / sizeof kSplashStates[0] == 4, "four splash states");

int UpdateSplash() {
  if (g_Title.splashShown) {
    ChooseTitleStage();
    StartTitleMusic();
    g_Title.subScene = kTitleMenu;
    g_Title.state = 0;
    return 0;
  }
  if (g_Title.state < 4) kSplashStates[g_Title.state]();
  return 0;
}

// ---- menu ----------------------------------------------------------------------------

void RunTitleCamera() {
  g_Title.cameraAngle += kCameraTurnPerSecond * GetFrameSeconds();
  CMatrix turn;
  turn.SetRotationY(g_Title.cameraAngle);
  CVector3 eye(0, 0, 0), up(0, 1, 0);
  CVector3 look = CVector3(0, 0, -1).Transform(turn);
  SetCameraLookAt(0, 1, &eye, &look, &up, 0);
  SetPerspective(60, -1.0f, 0.1f, 20000.0f, 0);
}

int MenuFadeScreenIn() {
  if (EscDown()) plat::PostQuitMessage(0);
  if (FadeInStep(&g_Title.screenAlpha, &g_Title.timer, kFadeStep)) {
    PlaySoundOnFreeVoice(uint16_t(kFirstTitleVoice + rand() % kTitleVoiceCount), 0, true);
    g_Title.state = 1;
  }
  return 0;
}

int MenuFadeItemsIn() {
  if (EscDown()) plat::PostQuitMessage(0);
  if (FadeInStep(&g_Title.menuAlpha, &g_Title.timer, kFadeStep)) g_Title.state = 2;
  return 0;
}

int MenuInput() {
  UpdateEffects();
  g_Title.timer += GetFrameMs();
  if (g_Title.rotation != kRingStill) {
    g_Title.rotationTimer += GetFrameMs();
  } else {
    uint16_t press = GetPlayerInput(0)->pressed;
    uint8_t n = TitleMenuSize();
    if (press & kInputLeft) {
      g_Title.rotation = kRingBackward;
      g_Title.rotationTimer = 0;
      PlayMenuSound(kSoundMenuSelect);
    } else if (press & kInputRight) {
      g_Title.rotation = kRingForward;
      g_Title.rotationTimer = 0;
      PlayMenuSound(kSoundMenuSelect);
    } else if (press & kInputButton1) {
      if (TitleMenuAction(g_Title.cursor, n) == kMenuActionQuit) {
        plat::PostQuitMessage(0);
      } else {
        PlayMenuSound(kSoundMenuDecide);
        g_Title.state = 3;
        g_Title.timer = 0;
        return 0;
      }
    }
    if (EscDown()) plat::PostQuitMessage(0);
  }
  // The demo waits from the moment the menu took input; turning the ring does not delay it.
  if (g_Title.timer > kDemoWaitMs && MovieSettingOn()) {
    g_Title.state = 4;
    g_Title.timer = 0;
  }
  return 0;
}

// The options backdrop's slot is one the versus scenes load too. The next scene starts while
// the title's last pass runs and the title's destroy comes a pass later, so the backdrop goes
// before the next scene starts: later it would take that scene's picture with it.
static bool g_BackdropHeld = false;

static void ReleaseOptionsBackdrop() {
  if (g_BackdropHeld) ReleaseTexture(kOptionsBackdropTexture);
  g_BackdropHeld = false;
}

int MenuLeave() {
  UpdateEffects();
  bool done = FadeOutStep(&g_Title.menuAlpha, &g_Title.timer, kFadeStep);
  g_Title.screenAlpha = g_Title.menuAlpha;
  if (!done) return 0;
  StopSound(kTitleMusic);
  int action = TitleMenuAction(g_Title.cursor, TitleMenuSize());
  if (action >= 0) {
    ReleaseOptionsBackdrop();
    ChangeScene(uint8_t(action));
    return -1;
  }
  g_Title.cursor = 0;
  g_Title.state = 0;
  g_Title.timer = 0;
  g_Title.subScene = kTitleOptions;
  FadeSoundVoice(kOptionsMusic, 0, kSoundFadeUp, -10000, 0, 500);
  PlayStreamSound(kOptionsMusic, 0, 6.217f);
  CopySettingsToEdit();
  return 0;
}

void StartMenuAfterDemo() {
  StartTitleMusic();
  g_Title.state = 0;
  g_Title.timer = 0;
}

int MenuToDemo() {
  UpdateEffects();
  bool done = FadeOutStep(&g_Title.menuAlpha, &g_Title.timer, kFadeStep);
  g_Title.screenAlpha = g_Title.menuAlpha;
  if (!done) return 0;
  StopSound(kTitleMusic);
  bool started = StartMovie(0);
  ClearGlyphs();
  if (started)
    g_Title.state = 5;
  else
    StartMenuAfterDemo();
  return 0;
}

int MenuDemo() {
  if (GetPlayerInput(0)->pressed || MovieOver()) {
    StartMenuAfterDemo();
    StopMovie(0);
    ClearGlyphs();
  }
  return 0;
}

using MenuStep = int (*)();
constexpr MenuStep kMenuStates[] = {MenuFadeScreenIn, MenuFadeItemsIn, MenuInput, MenuLeave, MenuToDemo, MenuDemo};
static_assert(sizeof kMenuStates / sizeof kMenuStates[0] == 6, "six menu states");

int UpdateMenu() {
  if (g_Title.state != 5) {
    RunTitleCamera();
    if (g_Title.stage) g_Title.stage->Update();
  }
  return g_Title.state < 6 ? kMenuStates[g_Title.state]() : 0;
}

using SubSceneUpdate = int (*)();
constexpr SubSceneUpdate kSubSceneUpdates[] = {UpdateSplash, UpdateMenu, UpdateOptionsPage};
static_assert(sizeof kSubSceneUpdates / sizeof kSubSceneUpdates[0] == kTitleSubSceneCount, "one per sub-scene");

// ---- drawing ---------------------------------------------------------------------------

void DrawSplash() {
  RECT screen;
  float s = ScreenScale(&screen);
  Begin2D();
  SetBlendMode(kBlendAlpha);
  FillRect(nullptr, (uint32_t(g_Title.screenAlpha) << 24) | 0x00FFFFFF);
  DrawSpriteScaled(280 * s, 248 * s, &kSplashLogo, s, (uint32_t(g_Title.screenAlpha) << 24) | 0x00FFFFFF, 0, 0,
                   kTitleTexture);
  if (g_Title.state >= 3 && MovieSettingOn()) DrawMovieFrame();
}

void DrawRing() {
  uint8_t n = TitleMenuSize();
  float offset = AdvanceRing(&g_Title.rotation, g_Title.rotationTimer, &g_Title.cursor, n);
  ClearDepth();
  Begin3D();
  SetBlendMode(kBlendAlpha);
  CVector3 eye(0, 0, 0), look(0, 0, 1), up(0, 1, 0);
  SetCameraLookAt(0, 1, &eye, &look, &up, 0);
  GetCurrentCamera()->ApplyView();
  uint32_t colour = (uint32_t(g_Title.menuAlpha) << 24) | 0x00FFFFFF;
  for (uint8_t i = 0; i < n; ++i) {
    float a = RingItemAngle(i, g_Title.cursor, n, g_Title.rotation, offset);
    CMatrix turnY, turnX;
    turnY.SetRotationY(a);
    turnX.SetRotationX(-10.0f);
    CVector3 p = CVector3(0, 0, -4.2f).Transform(turnY).Transform(turnX);
    p.x *= 2.5f;
    RECT pic = TitleItemPicture(i, n, i == g_Title.cursor);
    CMatrix scale, at, back;
    CVector3 size(float(pic.right - pic.left) / 100.0f * 1.3f, 0.7f, 0.7f);
    scale.SetScaling(&size);
    at.SetTranslation(&p);
    back.SetTranslationf(0, -5, 20);
    CMatrix world = scale * at * back;
    DrawBillboard(&world, &pic, colour, kTitleTexture);
  }
}

void DrawMenu() {
  SetSceneShaderGlobals();
  SetEffectShaderGlobals();
  if (g_Title.state >= 5 && MovieSettingOn()) {
    DrawMovieFrame();
    return;
  }
  RECT screen;
  float s = ScreenScale(&screen);
  Begin3D();
  if (g_Title.stage) g_Title.stage->Draw(0, GetShaderLevel());
  DrawEffects();
  FlushDrawQueue();

  Begin2D();
  SetBlendMode(kBlendAlpha);
  ApplyFrameTrail(&screen, 0);
  DrawSpriteScaled(130 * s, 80 * s, &kTitleLogo, s, 0xFFFFFFFF, 0, 0, kTitleTexture);
  if (CTextCache* text = GetTextCache())
    text->DrawTextOutlined(784 * s, 280 * s, 0xFFFFFFFF, 0xFF000050, 1.5f * s, 2 * s, 0, "Ver1.51+");
  DrawSpriteScaled(784 * s, 728 * s, &kBottomLabel, s, 0xFFFFFFFF, 0, 0, kTitleTexture);

  DrawRing();

  // A fully transparent fill changes no pixel; skipping it spares a full-screen blend.
  if (g_Title.screenAlpha < 255) {
    Begin2D();
    SetBlendMode(kBlendAlpha);
    FillRect(nullptr, uint32_t(255 - g_Title.screenAlpha) << 24);
  }
}

using SubSceneDraw = void (*)();
constexpr SubSceneDraw kSubSceneDraws[] = {DrawSplash, DrawMenu, DrawOptionsPage};
static_assert(sizeof kSubSceneDraws / sizeof kSubSceneDraws[0] == kTitleSubSceneCount, "one per sub-scene");

}  // namespace

// ---- arithmetic ------------------------------------------------------------------------

uint8_t TitleMenuSize() { return GetGameState()->TitleMenuSize == 8 ? 8 : 6; }

int TitleMenuAction(uint8_t item, uint8_t n) {
  if (item + 1 == n) return kMenuActionQuit;
  if (item + 2 == n) return kMenuActionOptions;
  return item < 6 ? kItemScenes[item] : kMenuActionQuit;
}

RECT TitleItemPicture(uint8_t item, uint8_t n, bool lit) {
  int row = item + 1 == n ? 7 : item + 2 == n ? 6 : item < 6 ? item : 7;
  return kItemPictures[row][lit ? 1 : 0];
}

float AdvanceRing(int32_t* rotation, uint32_t rotationTimer, uint8_t* cursor, uint8_t n) {
  if (*rotation == kRingStill) return 0.0f;
  float itemAngle = 360.0f / n;
  float v = float(rotationTimer / kRingStepMs) * kRingStepDegrees;
  if (v < itemAngle) return v;
  if (*rotation == kRingForward)
    *cursor = uint8_t(*cursor + 1 >= n ? 0 : *cursor + 1);
  else
    *cursor = uint8_t(*cursor == 0 ? n - 1 : *cursor - 1);
  *rotation = kRingStill;
  return 0.0f;
}

float RingItemAngle(uint8_t item, uint8_t cursor, uint8_t n, int32_t rotation, float offset) {
  float a = (float(cursor) - float(item)) * (360.0f / n);
  if (rotation == kRingForward) a += offset;
  if (rotation == kRingBackward) a -= offset;
  return a;
}

// ---- shared ----------------------------------------------------------------------------

void StartTitleMusic() {
  FadeSoundVoice(kTitleMusic, 0, kSoundFadeUp, -10000, 0, 200);
  PlayStreamSound(kTitleMusic, 0, MovieSettingOn() ? -1.0f : 0.0f);
}

void DrawMovieFrame() {
  CMovie* movie = GetMovie(0);
  CTextCache* target = GetTextCache();
  if (!movie || !target) return;
  const uint8_t* frame = movie->GetFrame();
  if (!frame) return;
  uint32_t w = movie->GetWidth(), h = movie->GetHeight();
  uint32_t tw = target->GetWidth(), th = target->GetHeight();
  // A frame larger than the texture is cut to it, never written past it.
  uint32_t cw = w < tw ? w : tw, ch = h < th ? h : th;
  if (cw == 0 || ch == 0) return;
  if (cw == w) {
    target->WriteRGB(w, ch, frame);
  } else {
    std::vector<uint8_t> clipped(size_t(cw) * ch * 3);
    for (uint32_t y = 0; y < ch; ++y)
      std::copy(frame + size_t(y) * w * 3, frame + size_t(y) * w * 3 + size_t(cw) * 3,
                clipped.begin() + size_t(y) * cw * 3);
    target->WriteRGB(cw, ch, clipped.data());
  }
  RECT screen, src{0, 0, int32_t(cw), int32_t(ch)};
  GetScreenRect(&screen);
  Begin2D();
  SetBlendMode(kBlendOpaque);
  target->DrawStretched(&screen, &src, 0xFFFFFFFF, 0);
  SetBlendMode(kBlendAlpha);
}

// ---- the task ----------------------------------------------------------------------------

void InitTitleScene() {
  int32_t shown = g_Title.splashShown;
  g_Title = TitleGlobals{};
  g_Title.splashShown = shown;
  CPackFile* packs = GetPackFiles();
  LoadTextureFromPack(&packs[kPackGameData], "Texture\\Title\\Title_01.dds", kTitleTexture);
  g_BackdropHeld = LoadTextureFromPack(&packs[kPackGameData], kOptionsBackdropEntry, kOptionsBackdropTexture);
  LoadStreamSoundFromPack(&packs[kPackSoundData], "Sound\\Title\\Bgm_Title.ogg", kTitleMusic, 1);
  SetSoundVolumeOffset(kTitleMusic, GetBgmVolume());
  AddTask(1, TitleUpdate, TitleDestroy, TitleDraw);
}

int TitleUpdate(TaskNode* node) {
  UpdateInput();
  if (g_Title.subScene >= kTitleSubSceneCount) return 0;
  int result = kSubSceneUpdates[g_Title.subScene]();
  if (result == -1) node->state = kTaskRemove;
  return result;
}

void TitleDraw(TaskNode*) {
  if (g_Title.subScene < kTitleSubSceneCount) kSubSceneDraws[g_Title.subScene]();
}

int TitleDestroy(TaskNode*) {
  DestroyAllEffects();
  if (g_Title.stage) {
    g_Title.stage->ReleaseResources();
    g_Title.stage = nullptr;
  }
  ReleaseTexture(kTitleTexture);
  ReleaseOptionsBackdrop();
  FreeSound(kTitleMusic);
  return 0;
}
