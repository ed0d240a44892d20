// The game's start-up on top of the started engine, the pack set, the shader level, the
// reset of a battle's resources and the game's shutdown of its data.
#pragma once

#include <cstdint>

class CApplication;
class CPackFile;

enum PackFileId : uint8_t {
  kPackGameData = 0,
  kPackSoundData = 1,
  kPackEffectData = 2,
  kPackStageData = 3,
  kPackCharaData = 4,
  kPackStoryData = 5,
  kPackExData01 = 6,
  kPackMissionData = 7,
  kPackLoading = 8,
  kPackExData02 = 9,
  kPackFileCount = 10
};

// The pack files, in PackFileId order.
extern const char* const kPackFileNames[kPackFileCount];

// Shader levels: 0 vertex and pixel shader 2.0 or better, 1 reduced (1.1), 2 none.
enum ShaderLevel : uint8_t { kShaderLevelFull = 0, kShaderLevelReduced = 1, kShaderLevelNone = 2 };

// The fixed resource slots end here; loaders of charas, stages and scenes count upward from
// these, and ResetBattleResources sets the counters back.
constexpr uint16_t kFirstFreeTextureSlot = 141;
constexpr uint16_t kFirstFreeMeshSlot = 124;
constexpr uint16_t kFirstFreeSkinMeshSlot = 2;
constexpr uint16_t kFirstFreeEffectSlot = 369;
constexpr uint16_t kFirstFreeSoundSlot = 136;
constexpr uint8_t kBuiltinBgmCount = 11;

extern CApplication* g_GameApp;
extern uint8_t g_ShaderLevel;

// The whole start-up, ending with the first scene started. False at the first failed step;
// the loading screen has then ended (the program reports and ends).
bool InitGame(uint8_t firstScene, CApplication* app);

// Stencil states, effect file into user shader 0, built-in shader 0, skinning method and
// shader level (with the boundary setting forced off below shader model 2). False when the
// effect file or the built-in shader cannot be made. Also after a device reset and a
// display-mode change.
bool InitShaders();
uint8_t GetShaderLevel();

// Opens the ten packs in order, stopping at the first that fails.
bool OpenPackFiles();
// The first of the ten packs; index it with PackFileId.
CPackFile* GetPackFiles();

// Releases every chara's and stage's loaded resources, silences sound slots 0-9, clears the
// text box and sets the next-free slot counters back. Returns 2.
int ResetBattleResources();

// The game's data at exit: tables, lists, shots, text box, packs, loader lock.
void ShutdownGame();
