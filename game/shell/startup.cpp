#include "game/shell/startup.h"

#include <cstdlib>

#include "engine/app.h"
#include "engine/camera.h"
#include "engine/graphics.h"
#include "engine/math.h"
#include "engine/pack.h"
#include "engine/renderstate.h"
#include "engine/shaders.h"
#include "engine/texture_slots.h"
#include "game/battle/shot.h"
#include "game/settings/settings.h"
#include "game/shell/load_report.h"
#include "game/shell/loader.h"
#include "game/shell/scene.h"
#include "game/fighter/chara_data.h"
#include "game/battle/stage.h"
#include "game/shell/preload.h"
#include "game/shell/progress.h"
#include "game/shell/settings_apply.h"
#include "game/shell/unity.h"
#include "game/versus/loading_indicator.h"
#include "game/versus/text_input.h"
#include "platform/gfx/gfx.h"
#include "services/movie.h"
#include "services/sound.h"

CApplication* g_GameApp = nullptr;
uint8_t g_ShaderLevel = kShaderLevelFull;

const char* const kPackFileNames[kPackFileCount] = {
    "Data\\GameData.gdp", "Data\\SoundData.gdp", "Data\\EffectData.gdp", "Data\\StageData.gdp",
    "Data\\CharaData.gdp", "Data\\StoryData.gdp", "Data\\ExData01.gdp", "Data\\MissionData.gdp",
    "Data\\Loading.gdp",  "Data\\ExData02.gdp",
};

static CPackFile g_PackFiles[kPackFileCount];

CPackFile* GetPackFiles() { return g_PackFiles; }

bool OpenPackFiles() {
  for (int i = 0; i < kPackFileCount; ++i)
    if (!g_PackFiles[i].Open(kPackFileNames[i])) {
      NoteLoadFailure(kPackFileNames[i], DescribePackFailure(kPackFileNames[i]));
      return false;
    }
  return true;
}

uint8_t GetShaderLevel() { return g_ShaderLevel; }

bool InitShaders() {
  namespace gfx = plat::gfx;
  Begin3D();
  ::SetRenderState(gfx::kRsStencilFail, gfx::kStKeep);
  ::SetRenderState(gfx::kRsStencilZFail, gfx::kStKeep);
  ::SetRenderState(gfx::kRsStencilPass, gfx::kStReplace);
  ::SetRenderState(gfx::kRsStencilFunc, gfx::kCmpNotEqual);
  ::SetRenderState(gfx::kRsStencilRef, 1);
  ::SetRenderState(gfx::kRsStencilMask, 0xFFFFFFFF);
  ::SetRenderState(gfx::kRsStencilWriteMask, 0xFFFFFFFF);
  if (!LoadShaderFromPack(&g_PackFiles[kPackGameData], "Shader\\VornEffects.fx", 0)) {
    NoteLoadFailure(kPackFileNames[kPackGameData], "其中的 Shader\\VornEffects.fx 无法载入");
    return false;
  }
  if (!CreateBuiltinShader(0)) return false;
  SelectSkinShader(0);

  gfx::Caps caps{};
  gfx::GetDeviceCaps(&caps);
  if (caps.vertexShaderVersion >= gfx::VertexShaderVersion(2, 0) && caps.pixelShaderVersion >= gfx::PixelShaderVersion(2, 0)) {
    SetSkinningMethod(4);
    g_ShaderLevel = kShaderLevelFull;
  } else if (caps.vertexShaderVersion >= gfx::VertexShaderVersion(1, 1) &&
             caps.pixelShaderVersion >= gfx::PixelShaderVersion(1, 1)) {
    SetSkinningMethod(4);
    g_ShaderLevel = kShaderLevelReduced;
    GetSettings()->BoundaryDisplay = 0;
  } else {
    SetSkinningMethod(2);
    g_ShaderLevel = kShaderLevelNone;
    GetSettings()->BoundaryDisplay = 0;
  }
  return true;
}

static void SetFirstFreeSlots() {
  GameState* gs = GetGameState();
  gs->NextTextureSlot = kFirstFreeTextureSlot;
  gs->NextMeshSlot = kFirstFreeMeshSlot;
  gs->NextSkinMeshSlot = kFirstFreeSkinMeshSlot;
  gs->NextEffectSlot = kFirstFreeEffectSlot;
  gs->NextSoundSlot = kFirstFreeSoundSlot;
}

// A failure once the loading screen runs: the screen ends first (after its key prompt), so
// that no thread draws while the program reports and ends. The loader lock is not held.
static bool FailWithLoadingScreen() {
  StopLoadingScreen();
  return false;
}

// Loads inside the loader lock: the GL context is only ours while we hold it.
template <typename F>
static bool UnderLoaderLock(F load) {
  LockLoader();
  bool ok = load();
  UnlockLoader();
  return ok;
}

bool InitGame(uint8_t firstScene, CApplication* app) {
  g_GameApp = app;
  InitLoaderLock();
  ClearLoadFailures();

  SetPerspective(60, -1.0f, 0.1f, 20000.0f, 0);
  const CVector3 eye(0, 10, 3), target(0, 0, 0), up(0, 1, 0);
  SetCameraLookAt(0, 1, &eye, &target, &up, 0);

  if (!OpenPackFiles()) return false;
  if (!LoadMissionUnity()) return false;
  if (!LoadTextureFromPack(&g_PackFiles[kPackGameData], "Texture\\Title\\Message_01.dds", 0)) {
    NoteLoadFailure(kPackFileNames[kPackGameData], "其中的 Texture\\Title\\Message_01.dds 无法载入");
    return false;
  }
  if (!LoadGameConfig()) return false;

  if (!CreateTextCache(1024, 1024, "黑体", 22)) return false;

  if (!StartLoadingThread(StartupLoadingThread)) return false;

  LockLoader();
  if (!InitShaders()) {
    EndLoadingScreen();
    return false;
  }
  UnlockLoader();

  SetSoundRolloff(4.0f);

  SetFirstFreeSlots();
  GetGameState()->BuiltinBgmCount = kBuiltinBgmCount;
  GetGameState()->TotalBgmCount = kBuiltinBgmCount;

  if (!LoadCharaUnity() || !LoadStageUnity()) return FailWithLoadingScreen();
  if (!PreloadResources()) return FailWithLoadingScreen();
  CountUserBgm();
  if (!LoadSecondPreloadTable()) return FailWithLoadingScreen();
  if (!UnderLoaderLock(InitShots)) return FailWithLoadingScreen();
  if (!g_TextInput.Init(kTextInputCapacity)) return FailWithLoadingScreen();
  if (!UnderLoaderLock([] { return CreateRenderTarget(1024, 1024, GetBackBufferFormat(), 0) != nullptr; }))
    return FailWithLoadingScreen();

  // All loads are done; the screen ends after the player's key.
  StopLoadingScreen();

  if (GetSettings()->OpeningMovie && !OpenMovie("Movie\\Op.mpg", 0)) {
    NoteLoadFailure("Movie\\Op.mpg", plat::FileExists("Movie\\Op.mpg") ? "无法播放" : "找不到文件");
    return false;
  }

  ApplyVolumes();
  ReleaseTexture(0);
  RebuildUnlockLists();
  ChangeScene(firstScene);
  return true;
}

int ResetBattleResources() {
  GameState* gs = GetGameState();
  for (uint8_t i = 0; i < gs->CharaCount; ++i) ReleaseCharaDataResources(i);
  for (uint8_t i = 0; i < gs->StageCount; ++i) ReleaseStageResources(i);
  for (uint16_t slot = 0; slot < 10; ++slot) SetSoundVoiceVolume(slot, 0, 0);
  g_TextInput.Clear();
  SetFirstFreeSlots();
  return 2;
}

void ShutdownGame() {
  g_SceneId = 0;
  FreeCharaTable();
  FreeStageTable();
  FreeMissionTables();
  ReleaseAddressRules(GetGameState());
  ReleaseShots();
  g_TextInput.Release();
  for (CPackFile& pack : g_PackFiles) pack.Close();
  DeleteLoaderLock();
}
