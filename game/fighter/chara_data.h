// CCharaData: one roster character as its character file describes it, plus what loading
// its graphics and sounds fills in.
//
// The character file is little-endian with no magic and no version: a 1260-byte header, then
// the variant tables, hit spheres, bone points, parts, remote units, sounds, the 104-entry
// motion table, the sub-track remaps and the face key tracks, with no gaps. It is outside
// input: LoadFromFile reads it field by field, checks every read and every count against the
// file, and leaves the record empty when it refuses the file.
//
// The start-up reads one record per character into the chara table (game/shell/unity.h); a
// fighter begins with a byte-for-byte copy of its record, so the record holds no owning
// members: the table pointers are shared with the table record, which alone frees them
// (Unload). The header's fields are members of the record (and so of every fighter) under
// the names the other parts of the game use.
//
// Main thread, or a loading thread inside the loader lock (LoadResources and
// ReleaseResources touch the resource slots).
#pragma once

#include <cstdint>
#include <type_traits>

#include "engine/math.h"

class CPackFile;
class CSkinMesh;
struct SkinFrame;
namespace plat {
namespace gfx {
struct Texture;
}
}  // namespace plat

constexpr uint32_t kCharaHeaderSize = 1260;
constexpr int kVariantTableCount = 7;      // tables 0-5: body materials 0-5; 6: material 0 of part 0
constexpr int kVariantNameSize = 64;
constexpr int kAttackCount = 14;           // 0-9 the ground combo, 10-13 special attacks
constexpr int kMotionCount = 104;
constexpr int kKeyChannelCount = 3;        // face channels
constexpr int kNormalSlotCount = 3;
constexpr int kSuperSlotCount = 2;
// File sizes of the table records.
constexpr uint32_t kHitSphereDefSize = 84;
constexpr uint32_t kBonePointDefSize = 16;
constexpr uint32_t kPartDefSize = 116;
constexpr uint32_t kRemoteUnitDefSize = 112;
constexpr uint32_t kSoundDefSize = 76;
constexpr uint32_t kMoveSlotSize = 16;
constexpr uint32_t kTrackKeySize = 8;
// Later code divides by MaxLife / 6 and reads hit sphere 1 of every definition, so a file
// below these is refused at load.
constexpr int16_t kMinMaxLife = 6;
constexpr uint8_t kMinHitSpheres = 2;
// Chara-table indices of 17 or more mean "no form" in BaseFormChara and AwakenedFormChara.
constexpr uint8_t kNoFormChara = 17;

// One special-move slot of the definition; 16 bytes in the file.
struct MoveSlot {
  uint8_t MoveId;      // +0: special-move id 0-67; 0xFF = empty slot
  uint8_t ChargeKind;  // +1: 0 starts at once; else charged while held (3, 4: start reports failure)
  uint8_t Variant;     // +2
  float Reach;         // +4: read by the computer player and the moves
  float ChargeRate;    // +8: charge units per second
  int16_t Durability;  // +12: the magic wall's, in the first super slot
};

// One entry of a texture-variant table: the file name, and the texture once loaded. Entry 0
// of a table stands for the mesh's own texture.
struct VariantEntry {
  char FileName[kVariantNameSize];  // zero-terminated
  plat::gfx::Texture* Texture;      // set at load; owned by the table once loaded
};

struct HitSphereDef {
  char FrameName[64];  // +0
  float Radius;        // +64
  uint8_t Group;       // +68: 0 a body sphere that can be hit, else a mask of attack groups
  CVector3 Offset;     // +72, in the frame's space
};

struct BonePointDef {
  uint8_t Frame;    // +0: bone index of the body mesh
  CVector3 Offset;  // +4
};

struct PartDef {
  char MeshFile[64];           // +0: also the name the mesh is looked up by
  uint8_t AttachBone;          // +64: bone index of the body mesh
  CVector3 Offset;             // +68, in the bone's space
  CVector3 Rotation;           // +80, degrees
  CVector3 BonePointRotation;  // +92, degrees (bone points on the attach bone)
  int32_t Skinned;             // +104: nonzero a skinned mesh, else a static mesh
  int32_t HasUnitFrames;       // +108, set at load: a remote unit hangs on a frame of this part
  int16_t MeshSlot;            // +112, set at load
};

struct RemoteUnitDef {
  char FrameName[64];      // +0: empty = the unit has no frame
  SkinFrame* Frame;        // +64, set at load; null when the name matched nothing
  CSkinMesh* FrameMesh;    // +68, set at load: the mesh that holds Frame
  CVector3 SecondOffset;   // +72, degrees
  CVector3 FacingOffset;   // +84, degrees
  float TravelSpeed;       // +96, units per second
  float TurnRate;          // +100, degrees per second
  uint8_t ShotType;        // +104: shot type of the unit's shot
  float FireDelay;         // +108, seconds
};

struct SoundDef {
  char FileName[64];     // +0
  int16_t SoundSlot;     // +64, set at load
  float Duration;        // +68: seconds; also the voice's priority
  uint8_t FaceTrack[3];  // +72: key track of each face channel while the voice plays
  uint8_t SummonFace;    // +75: 0 none; else summon SummonFace / 50 shows its sound SummonFace % 50
};

// Keys are steps: a key's value holds from its time until the next key's.
struct TrackKey {
  uint8_t Value;  // +0 (three bytes after it are not read)
  float Time;     // +4, seconds
};

struct KeyTrack {
  uint16_t Count;
  TrackKey* Keys;
};

// The value of a key track at a time, into *out. 0 (out untouched) for a null track or
// output or a track without keys; 1 otherwise. Past the last key: the last value, or with
// loop the time wrapped by the last key's time (a last key at time 0 or less gives the last
// value rather than wrapping by zero). Before the first key: the first value.
int SampleKeyTrack(const KeyTrack* track, float time, uint8_t* out, int loop);

class CCharaData {
 public:
  // Zeroes the header, motion table, counts, table pointers and key-track counts;
  // BodyMesh = 255, CharaKind = 0.
  CCharaData();
  // Frees nothing: the tables are freed by Unload, because fighters hold copies.
  ~CCharaData() = default;

  // Reads one character file. 1 on success; 0 when the file does not open or is refused
  // (short, a count running past the end, a path without its terminator, bytes left over,
  // MaxLife below 6, fewer than two hit spheres). A refused file leaves the record as the
  // constructor made it. Any tables the record held before are freed first.
  int LoadFromFile(const char* path, uint8_t kind);

  // Registers the body mesh (one attach point per hit sphere), the part meshes (shared by
  // name), the variant textures, the remote-unit frames and the sounds (4 voices each, their
  // volume offset = voiceVolume). pack null reads loose files. The slot arguments are the
  // next-free skinned-mesh, mesh and sound slot numbers, advanced as slots are used. 1 on
  // success and at once for a record already loaded; 0 on a failed load, with the slots used
  // so far left registered.
  int LoadResources(CPackFile* pack, uint16_t* skinSlot, uint16_t* meshSlot, uint16_t* soundSlot,
                    int32_t voiceVolume);
  // Releases what LoadResources registered; clears ResourcesLoaded. Nothing unless loaded.
  void ReleaseResources();
  // ReleaseResources, then frees every table LoadFromFile allocated.
  void Unload();

  // The body's skinned mesh, null when none.
  CSkinMesh* GetMesh() const;
  uint8_t* GetAnimationTable() { return Motion; }
  uint8_t GetHitSphereCount() const { return HitSphereCount; }
  HitSphereDef* GetHitSphereDefs() const { return HitSpheres; }
  uint8_t GetRemoteUnitCount() const { return RemoteUnitCount; }
  uint8_t GetKind() const { return CharaKind; }
  // Null when i >= SoundCount.
  SoundDef* GetSoundDef(uint16_t i) const;

  // Material `table` of the body mesh gets the texture of entry `entry` of variant table
  // `table` (entry 0's when that entry has none); an entry >= the count sets no texture.
  // 0 when the mesh, its materials or the table are missing or table >= the material count.
  int SetBodyVariant(uint8_t entry, uint8_t table);
  // The same for material 0 of skinned part `part`.
  int SetPartVariant(uint8_t part, uint8_t entry, uint8_t table);
  // Diffuse and ambient colour (red, green, blue, alpha) of every body material.
  int SetBodyColour(float alpha, float red, float green, float blue);
  // The same for skinned part `part`.
  int SetPartColour(uint8_t part, float alpha, float red, float green, float blue);
  // Diffuse, ambient and specular alpha of one body material.
  int SetMaterialAlpha(float alpha, uint8_t material);

  // Samples track track0 of channel 0, track1 of channel 1, track2 of channel 2. 0 when
  // track0 or track1 is out of range; channel 2 is skipped when track2 is.
  int SampleFaceTracks(uint8_t track0, uint8_t track1, uint8_t track2, float time, uint8_t* out0,
                       uint8_t* out1, uint8_t* out2, int loop) const;

  // ---- The header, in file order (file offsets in the comments). ----
  char Name[32];                      // 0, zero-terminated
  char BodyMeshFile[260];             // 32
  uint8_t PortraitIndex;              // 292: roster number (portrait cell, AI profile)
  uint8_t SelectIndex;                // 293: cell of the versus select screens
  uint8_t WeightClass;                // 294
  uint8_t SubTrackCount;              // 295
  uint8_t RemapAnimationCount;        // 296
  int16_t MaxLife;                    // 298; at least 6 once loaded
  float SlotGaugeRate[3];             // 300
  float WalkSpeed;                    // 312
  float MoveSpeed;                    // 316
  float BoostCost;                    // 320
  uint8_t StartPart;                  // 324
  uint8_t NeutralPart;                // 325
  uint8_t FarPart;                    // 326
  uint8_t AwakenedPart;               // 327
  uint16_t AwakeningEffect;           // 328
  uint8_t BaseFormChara;              // 330: 17 or more = none
  uint8_t AwakenedFormChara;          // 331: 17 or more = none
  int16_t AfterImageEffect;           // 332: -1 none
  float WeaponOutTime;                // 336
  uint8_t ComboLength;                // 340
  uint8_t ComboLengthAwakened;        // 341
  int16_t PoseEffect;                 // 342
  int16_t AttackDamage[kAttackCount];         // 344
  float AttackKnock[kAttackCount];            // 372
  float AttackHitStart[kAttackCount];         // 428
  float AttackRecovery[kAttackCount];         // 484
  float AttackCost[kAttackCount];             // 540
  uint8_t AttackSpheres[kAttackCount];        // 596
  uint8_t AttackHitsPerTarget[kAttackCount];  // 610
  float AttackRehitInterval[kAttackCount];    // 624
  uint8_t AttackGuardBreak[kAttackCount];     // 680
  uint8_t AttackPart[kAttackCount];           // 694: 255 keep
  int16_t AttackHitSound[kAttackCount];       // 708
  int16_t AttackHitEffect[kAttackCount];      // 736
  int16_t AttackStartEffect[kAttackCount];    // 764
  int16_t AttackStartSound[kAttackCount];     // 792
  uint8_t AttackTrail[kAttackCount];          // 820
  int16_t ShotsPerVolley;             // 836
  int16_t ShotsPerVolleyAwakened;     // 838
  float ShotCost;                     // 840
  float VolleyInterval;               // 844
  float VolleyInterval2;              // 848
  int32_t CanAim;                     // 852
  uint8_t VolleyKind;                 // 856
  uint8_t ShotTypeId;                 // 857
  uint8_t ShotPart;                   // 858: 255 keep
  char AimFrame[65];                  // 859: empty = none
  uint8_t GuardKind;                  // 924
  float GuardCost;                    // 928
  float GuardArc;                     // 932: half-angle in degrees
  float GuardRadius;                  // 936
  CVector3 GuardOffset;               // 940
  float GuardCounterTime;             // 952
  int16_t GuardAnimEffect;            // 956
  int16_t GuardAnimEffect2;           // 958
  int16_t GuardEndEffect;             // 960
  char SpinBone1[66];                 // 962
  CVector3 SpinAxis1;                 // 1028
  float SpinFactor1;                  // 1040
  char SpinBone2[64];                 // 1044
  CVector3 SpinAxis2;                 // 1108
  float SpinFactor2;                  // 1120
  MoveSlot NormalSlot[kNormalSlotCount];  // 1124
  MoveSlot SuperSlot[kSuperSlotCount];    // 1172
  // 1204: kept as the file has it (0-255). The weapon trail's shared buffers hold 20
  // samples, so the fighter's trail code must clamp this to 20 and skip drawing below 2.
  uint8_t TrailLength;
  uint8_t TrailBaseFrame;             // 1205
  CVector3 TrailBaseOffset;           // 1208
  uint8_t TrailTipFrame;              // 1220
  CVector3 TrailTipOffset;            // 1224
  uint8_t TrailTexture;               // 1236: texture slot of the trail ribbon
  float Height;                       // 1240
  float Radius;                       // 1244
  CVector3 HalfExtents;               // 1248

  // ---- Filled by loading. ----
  int32_t ResourcesLoaded;
  uint8_t VariantCount[kVariantTableCount];
  VariantEntry* VariantTable[kVariantTableCount];
  uint8_t Motion[kMotionCount];       // body animation number per action
  uint8_t** TrackRemap;               // SubTrackCount rows of RemapAnimationCount numbers
  uint8_t HitSphereCount;             // at least 2 once loaded
  HitSphereDef* HitSpheres;
  uint8_t BonePointCount;
  BonePointDef* BonePoints;
  uint8_t PartCount;
  PartDef* Parts;
  uint8_t RemoteUnitCount;
  RemoteUnitDef* RemoteUnitDefs;
  uint16_t SoundCount;
  SoundDef* Sounds;
  uint8_t KeyTrackCount[kKeyChannelCount];
  KeyTrack* KeyTracks[kKeyChannelCount];
  int16_t BodyMesh;                   // skinned-mesh slot of the body; 255 until loaded
  int32_t UnitFramesOnBody;           // a remote-unit frame was found on the body mesh
  uint8_t CharaKind;                  // chara-table index given to LoadFromFile

 private:
  void Clear();
  void FreeTables();
};

// Fighters copy the record byte for byte.
static_assert(std::is_trivially_copyable<CCharaData>::value, "CCharaData is copied into fighters");
