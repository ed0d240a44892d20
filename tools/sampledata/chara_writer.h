// Writes character definition files from a readable description: the header's fields by
// name, then the tables. The layout is the one the game's character reader takes: a
// 1260-byte little-endian header and the sections after it, with no gaps.
//
// Used by the sample data set and by the tests, which also cut and patch the bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace sampledata {

using Vec3f = std::array<float, 3>;

struct CharaMoveSlotDesc {
  uint8_t MoveId = 0xFF;  // empty
  uint8_t ChargeKind = 0;
  uint8_t Variant = 0;
  float Reach = 0;
  float ChargeRate = 0;
  int16_t Durability = 0;
};
struct CharaHitSphereDesc {
  std::string FrameName;
  float Radius = 1;
  uint8_t Group = 0;  // 0: a body sphere; else a mask of attack groups
  Vec3f Offset{};
};
struct CharaBonePointDesc {
  uint8_t Frame = 0;
  Vec3f Offset{};
};
struct CharaPartDesc {
  std::string MeshFile;
  uint8_t AttachBone = 0;
  Vec3f Offset{}, Rotation{}, BonePointRotation{};
  int32_t Skinned = 0;
};
struct CharaRemoteUnitDesc {
  std::string FrameName;
  Vec3f SecondOffset{}, FacingOffset{};
  float TravelSpeed = 0, TurnRate = 0;
  uint8_t ShotType = 0;
  float FireDelay = 0;
};
struct CharaSoundDesc {
  std::string FileName;
  float Duration = 0;
  std::array<uint8_t, 3> FaceTrack{};
  uint8_t SummonFace = 0;
};
struct CharaKeyDesc {
  uint8_t Value = 0;
  float Time = 0;
};

// Defaults make a definition the game accepts: life 600, two body hit spheres to be added
// by the caller, no forms, no effects (-1), empty move slots.
struct CharaDesc {
  std::string Name;
  std::string BodyMeshFile;
  uint8_t PortraitIndex = 0, SelectIndex = 0, WeightClass = 0;
  uint8_t SubTrackCount = 0, RemapAnimationCount = 0;
  int16_t MaxLife = 600;
  Vec3f SlotGaugeRate{0.1f, 0.1f, 0.1f};
  float WalkSpeed = 10, MoveSpeed = 20, BoostCost = 10;
  uint8_t StartPart = 255, NeutralPart = 255, FarPart = 255, AwakenedPart = 255;
  uint16_t AwakeningEffect = 0xFFFF;
  uint8_t BaseFormChara = 255, AwakenedFormChara = 255;
  int16_t AfterImageEffect = -1;
  float WeaponOutTime = 0;
  uint8_t ComboLength = 3, ComboLengthAwakened = 3;
  int16_t PoseEffect = -1;
  std::array<int16_t, 14> AttackDamage{};
  std::array<float, 14> AttackKnock{}, AttackHitStart{}, AttackRecovery{}, AttackCost{};
  std::array<uint8_t, 14> AttackSpheres{}, AttackHitsPerTarget{};
  std::array<float, 14> AttackRehitInterval{};
  std::array<uint8_t, 14> AttackGuardBreak{}, AttackPart{};
  std::array<int16_t, 14> AttackHitSound{}, AttackHitEffect{}, AttackStartEffect{}, AttackStartSound{};
  std::array<uint8_t, 14> AttackTrail{};
  int16_t ShotsPerVolley = 1, ShotsPerVolleyAwakened = 1;
  float ShotCost = 10, VolleyInterval = 0.2f, VolleyInterval2 = 0.1f;
  int32_t CanAim = 0;
  uint8_t VolleyKind = 0, ShotTypeId = 0, ShotPart = 255;
  std::string AimFrame;
  uint8_t GuardKind = 0;
  float GuardCost = 5, GuardArc = 90, GuardRadius = 2;
  Vec3f GuardOffset{};
  float GuardCounterTime = 0;
  int16_t GuardAnimEffect = -1, GuardAnimEffect2 = -1, GuardEndEffect = -1;
  std::string SpinBone1;
  Vec3f SpinAxis1{};
  float SpinFactor1 = 0;
  std::string SpinBone2;
  Vec3f SpinAxis2{};
  float SpinFactor2 = 0;
  std::array<CharaMoveSlotDesc, 3> NormalSlot{};
  std::array<CharaMoveSlotDesc, 2> SuperSlot{};
  uint8_t TrailLength = 10, TrailBaseFrame = 0;
  Vec3f TrailBaseOffset{};
  uint8_t TrailTipFrame = 0;
  Vec3f TrailTipOffset{};
  uint8_t TrailTexture = 0;
  float Height = 2, Radius = 0.5f;
  Vec3f HalfExtents{0.5f, 1, 0.5f};

  std::array<std::vector<std::string>, 7> Variants;  // texture names per variant table
  std::vector<CharaHitSphereDesc> HitSpheres;
  std::vector<CharaBonePointDesc> BonePoints;
  std::vector<CharaPartDesc> Parts;
  std::vector<CharaRemoteUnitDesc> RemoteUnits;
  std::vector<CharaSoundDesc> Sounds;
  std::array<uint8_t, 104> Motion{};
  std::vector<std::vector<uint8_t>> TrackRemap;  // SubTrackCount rows of RemapAnimationCount
  std::array<std::vector<std::vector<CharaKeyDesc>>, 3> KeyTracks;  // per face channel
};

// Section boundaries of a written file, for tests that cut it.
struct CharaLayout {
  std::vector<size_t> sectionStarts;  // header, variant counts, variant tables, ... key tracks
};

// The file's bytes. Names longer than their fields are cut (the terminator is kept);
// counts, remap sizes and key counts are written as the description holds them.
std::string WriteCharaFile(const CharaDesc& desc, CharaLayout* layout = nullptr);

}  // namespace sampledata
