// CStage: one arena. The stage file it is read from, the record kept for the whole run, and
// what a loaded stage does during a battle: resources in the numbered slots, the per-frame
// update and screen shake, the view of a camera rig or event camera, the network camera,
// keeping cameras and points inside the arena, and drawing.
//
// The stage file is little-endian with no magic and no version: an 836-byte header, n
// StageObject records of 324 bytes (n at offset 828), and an 836-byte tail (half-extents,
// fixed-function fog, shader fog, light, 32 spawn positions, 32 spawn rotations), 1672 +
// 324 n bytes in all. It is outside input: ReadFile reads it field by field, refuses a short
// or overlong file, terminates every path, and takes none of the run-time fields (scene,
// slots, object table) from the file.
//
// The start-up reads every listed stage into the stage table (game/shell/unity.h); a battle
// uses the table's record through its pointer and never copies it.
// Main thread, or a loading thread inside the loader lock for LoadResources.
#pragma once

#include <cstdint>

#include "engine/math.h"
#include "engine/mesh.h"  // MeshPositions, MeshIndices: the collision arrays

class CPackFile;
class CDmfModel;
struct CameraRig;
struct CameraKey;     // the fighter's camera key (eye, look-at, value, time)
struct EventCamera;   // the fighter's event camera record

constexpr uint32_t kStageHeaderSize = 836;
constexpr uint32_t kStageObjectSize = 324;
constexpr uint32_t kStageTailSize = 836;
constexpr uint32_t kStagePathSize = 260;
constexpr int kStageSpawnCount = 32;
constexpr uint16_t kNoStageSlot = 255;

enum StageObjectKind : uint8_t {
  kStageObjectQuad = 0,      // textured quad
  kStageObjectMesh = 1,
  kStageObjectEmitter = 2,   // effect emitter (path under "Effect\")
  kStageObjectSun = 3,       // sun with lens flare (a texture)
  kStageObjectSpinner = 4,   // mesh spinning about Y
  // any other kind is inert: nothing is loaded or drawn
};

// 324 bytes in the file; the comments give the file offsets.
struct StageObject {
  char Path[kStagePathSize];  // 0: texture, .x mesh or .efc effect file; zero-terminated
  uint8_t Kind;               // 260
  uint16_t Slot;              // 262, run-time: texture, mesh or effect slot
  CVector3 Position;          // 264
  CVector3 Rotation;          // 276: degrees; an emitter's effect direction
  uint32_t BlendMode;         // 288: 0..6
  uint32_t Colour;            // 292: ARGB
  float TextureOffset[2];     // 296, run-time: u, v scroll offsets, 0 after loading
  float ScrollSpeed[2];       // 304: u, v per second
  float Timer;                // 312, run-time: set to Period by loading
  float Period;               // 316: emission interval of an emitter
  uint32_t Visible;           // 320: 0 = not drawn
};
static_assert(sizeof(StageObject) == kStageObjectSize, "the object has the file's layout in memory too");

// A slot that a stage's load filled, by table.
enum StageSlotKind : uint8_t { kStageSlotTexture = 0, kStageSlotMesh = 1, kStageSlotEffect = 2, kStageSlotNone = 255 };
struct StageFilledSlot {
  uint8_t Kind;  // StageSlotKind
  uint16_t Slot;
};

// One viewport's camera inside the host's snapshot message; 28 bytes on the wire (the
// message code writes it field by field).
struct NetCamera {
  CVector3 Eye;             // +0
  int16_t Look[3];          // +12: unit look direction x 10000, truncated toward zero
  int16_t Up[3];            // +18: up vector x 10000, truncated toward zero
  uint8_t DarkenAlpha;      // +24: 0..192
  uint8_t Padding[3];       // +25, not written
};
constexpr uint32_t kNetCameraSize = 28;
static_assert(sizeof(NetCamera) == kNetCameraSize, "the camera has its wire layout in memory too");

class CStage {
 public:
  CStage();
  ~CStage() = default;  // the record lives in the stage table, which calls Release

  // ---- The stage file and record ----

  // Reads one stage file. False when it cannot be opened or is refused (short, overlong).
  // A refused file leaves the record as the constructor made it. Frees the object table the
  // record held before. Afterwards the collision arrays are null with count 0, the loaded
  // flag is 0, the scene is null and the model slots are 255.
  bool ReadFile(const char* path);

  uint32_t HasCollision() const { return CollisionFlag; }
  // The collision vertex array with its count, and the triangle indices with theirs.
  MeshPositions* GetCollisionVertices() { return &CollisionVertices; }
  MeshIndices* GetCollisionTriangles() { return &CollisionTriangles; }
  float* GetHalfExtents() { return &HalfExtents.x; }
  // Entry `index` of the spawn tables; callers keep it below 32 (fighter slot numbers).
  CVector3* GetSpawnPosition(uint8_t index) { return &SpawnPositions[index]; }
  CVector3* GetSpawnDirection(uint8_t index) { return &SpawnRotations[index]; }

  // ---- Resources, update, cameras and drawing (stage_*.cpp) ----

  // Loads the models, collision arrays and objects (or the dmf scene and its object list)
  // into the slots from the three counters, advanced in place; sets fog and light 0. pack
  // null reads loose files. True at once when already loaded; false on any failed load.
  bool LoadResources(CPackFile* pack, uint16_t* textureSlot, uint16_t* meshSlot, uint16_t* effectSlot,
                     uint32_t shakeEnabled);
  // Once per battle frame, before effects and shots: shake decay, objects, clock.
  void Update();
  void SetShake(float amplitude);
  // The shake offset S of this frame for the given override (or null); advances the phase
  // when the shake is running and enabled.
  CVector3 AdvanceShake(const EventCamera* override);
  // Sets the device view from the override when it is active, else from the rig.
  void ApplyCamera(const CameraRig* rig, const EventCamera* override);
  void BuildNetCamera(NetCamera* out, const CameraRig* rig, const EventCamera* override);
  // Keeps the rig's goal eye inside the arena and in front of the collision model.
  bool ClampCamera(CameraRig* rig);
  // Keeps a point of the given radius inside the arena box, on the floor and off the walls.
  bool ClampPoint(CVector3* point, float radius);
  // shaderLevel: GetShaderLevel (2 = no shaders).
  void Draw(uint8_t alpha, uint8_t shaderLevel);
  bool DrawBox();
  void ReleaseResources();
  // ReleaseResources, then frees the object table.
  void Release();

  // ---- The record, in file order for the header block ----
  char Reserved[32];                        // 0: never interpreted
  char MainModelPath[kStagePathSize];       // 32: exactly "dmf" as extension = a dmf scene
  char CollisionModelPath[kStagePathSize];  // 292: used only with CollisionFlag
  char SecondModelPath[kStagePathSize];     // 552: empty = none
  uint16_t MainModelSlot;                   // 812, run-time
  uint16_t Reserved2;                       // 814
  CDmfModel* Scene;                         // 816, run-time: owned; null for a .x stage
  uint16_t CollisionSlot;                   // 820, run-time: 255 = none
  uint16_t SecondModelSlot;                 // 822, run-time: 255 = none
  uint32_t CollisionFlag;                   // 824
  uint8_t ObjectCount;                      // 828
  StageObject* Objects;                     // 832, run-time: owned (new[]), ObjectCount entries

  uint32_t Loaded;                          // 1 while the resources are loaded

  // The tail (offsets from E = 836 + 324 n).
  CVector3 HalfExtents;                     // E: the arena box, centred on the origin
  uint32_t FogColour;                       // E+12: ARGB
  float FogStart;                           // E+16
  float FogEnd;                             // E+20
  uint32_t FogReserved;                     // E+24
  uint32_t ShaderFogReserved;               // E+28
  float ShaderFogStart;                     // E+32: negative = shader fog off
  float ShaderFogEnd;                       // E+36
  uint32_t ShaderFogReserved2;              // E+40
  CVector3 LightDirection;                  // E+44
  uint32_t LightDiffuse;                    // E+56: ARGB
  uint32_t LightSpecular;                   // E+60
  uint32_t LightAmbient;                    // E+64

  int32_t ShakePhase;                       // 0..10
  float ShakeAmplitude;
  uint32_t ShakeEnabled;                    // the screen-shake setting at load
  float Clock;                              // seconds since the resources were loaded

  CVector3 SpawnPositions[kStageSpawnCount];  // E+68
  CVector3 SpawnRotations[kStageSpawnCount];  // E+452: pitch, yaw, roll in degrees

  // Copied from the collision model at load; owned (new[]).
  MeshPositions CollisionVertices;
  MeshIndices CollisionTriangles;

  // The slots this stage's load filled, in order (owned, new[]). An object that found its
  // file already in a slot (a preloaded mesh, or a file another object of the stage loaded)
  // is not listed: the release frees exactly these.
  StageFilledSlot* FilledSlots;
  uint32_t FilledSlotCount;
  uint32_t FilledSlotCapacity;

 private:
  uint16_t TakeSlot(uint8_t kind, uint16_t* counter);
  bool LoadShared(CPackFile* pack, uint8_t kind, const char* path, uint16_t* textureSlot, uint16_t* meshSlot,
                  uint16_t* effectSlot, uint16_t* slot);
  bool LoadMeshStage(CPackFile* pack, uint16_t* textureSlot, uint16_t* meshSlot, uint16_t* effectSlot);
  bool LoadScene(CPackFile* pack, uint16_t* textureSlot, uint16_t* meshSlot, uint16_t* effectSlot);
  // Frees the scene, the collision arrays and the filled slots; the loaded flag is the caller's.
  void DiscardResources();
};

// Interpolates camera keys at a time into *out (see the stage camera code for the rules).
// Nothing happens for a null array, a count of 0 or a null output.
void InterpolateCameraKeys(const CameraKey* keys, uint32_t count, float time, CameraKey* out);
