// The character file reader, the table lifetime and the key-track sampling of CCharaData.

#include "game/fighter/chara_data.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/meshslots.h"
#include "game/shell/le_bytes.h"
#include "platform/os/os.h"

namespace {

void ReadMoveSlot(LeBytes& in, MoveSlot* s) {
  s->MoveId = in.U8();
  s->ChargeKind = in.U8();
  s->Variant = in.U8();
  in.Skip(1);
  s->Reach = in.F32();
  s->ChargeRate = in.F32();
  s->Durability = in.I16();
  in.Skip(2);
}

template <size_t N, class T>
void ReadArray(LeBytes& in, T (&a)[N], T (LeBytes::*read)()) {
  for (size_t i = 0; i < N; ++i) a[i] = (in.*read)();
}

// The 1260-byte header at its offsets; bytes the game does not read are skipped.
void ReadHeader(LeBytes& in, CCharaData* d) {
  in.Text(d->Name, sizeof d->Name);
  in.Text(d->BodyMeshFile, sizeof d->BodyMeshFile);
  d->PortraitIndex = in.U8();
  d->SelectIndex = in.U8();
  d->WeightClass = in.U8();
  d->SubTrackCount = in.U8();
  d->RemapAnimationCount = in.U8();
  in.Skip(1);
  d->MaxLife = in.I16();
  ReadArray(in, d->SlotGaugeRate, &LeBytes::F32);
  d->WalkSpeed = in.F32();
  d->MoveSpeed = in.F32();
  d->BoostCost = in.F32();
  d->StartPart = in.U8();
  d->NeutralPart = in.U8();
  d->FarPart = in.U8();
  d->AwakenedPart = in.U8();
  d->AwakeningEffect = in.U16();
  d->BaseFormChara = in.U8();
  d->AwakenedFormChara = in.U8();
  d->AfterImageEffect = in.I16();
  in.Skip(2);
  d->WeaponOutTime = in.F32();
  d->ComboLength = in.U8();
  d->ComboLengthAwakened = in.U8();
  d->PoseEffect = in.I16();
  ReadArray(in, d->AttackDamage, &LeBytes::I16);
  ReadArray(in, d->AttackKnock, &LeBytes::F32);
  ReadArray(in, d->AttackHitStart, &LeBytes::F32);
  ReadArray(in, d->AttackRecovery, &LeBytes::F32);
  ReadArray(in, d->AttackCost, &LeBytes::F32);
  ReadArray(in, d->AttackSpheres, &LeBytes::U8);
  ReadArray(in, d->AttackHitsPerTarget, &LeBytes::U8);
  ReadArray(in, d->AttackRehitInterval, &LeBytes::F32);
  ReadArray(in, d->AttackGuardBreak, &LeBytes::U8);
  ReadArray(in, d->AttackPart, &LeBytes::U8);
  ReadArray(in, d->AttackHitSound, &LeBytes::I16);
  ReadArray(in, d->AttackHitEffect, &LeBytes::I16);
  ReadArray(in, d->AttackStartEffect, &LeBytes::I16);
  ReadArray(in, d->AttackStartSound, &LeBytes::I16);
  ReadArray(in, d->AttackTrail, &LeBytes::U8);
  in.Skip(2);
  d->ShotsPerVolley = in.I16();
  d->ShotsPerVolleyAwakened = in.I16();
  d->ShotCost = in.F32();
  d->VolleyInterval = in.F32();
  d->VolleyInterval2 = in.F32();
  d->CanAim = in.I32();
  d->VolleyKind = in.U8();
  d->ShotTypeId = in.U8();
  d->ShotPart = in.U8();
  in.Text(d->AimFrame, sizeof d->AimFrame);
  d->GuardKind = in.U8();
  in.Skip(3);
  d->GuardCost = in.F32();
  d->GuardArc = in.F32();
  d->GuardRadius = in.F32();
  d->GuardOffset = in.Vec3();
  d->GuardCounterTime = in.F32();
  d->GuardAnimEffect = in.I16();
  d->GuardAnimEffect2 = in.I16();
  d->GuardEndEffect = in.I16();
  in.Text(d->SpinBone1, sizeof d->SpinBone1);
  d->SpinAxis1 = in.Vec3();
  d->SpinFactor1 = in.F32();
  in.Text(d->SpinBone2, sizeof d->SpinBone2);
  d->SpinAxis2 = in.Vec3();
  d->SpinFactor2 = in.F32();
  for (MoveSlot& s : d->NormalSlot) ReadMoveSlot(in, &s);
  for (MoveSlot& s : d->SuperSlot) ReadMoveSlot(in, &s);
  d->TrailLength = in.U8();  // kept as stored; the trail drawing clamps it to 20
  d->TrailBaseFrame = in.U8();
  in.Skip(2);
  d->TrailBaseOffset = in.Vec3();
  d->TrailTipFrame = in.U8();
  in.Skip(3);
  d->TrailTipOffset = in.Vec3();
  d->TrailTexture = in.U8();
  in.Skip(3);
  d->Height = in.F32();
  d->Radius = in.F32();
  d->HalfExtents = in.Vec3();
}

// count records of `size` bytes must be there before anything is allocated for them, so a
// count that runs past the file costs nothing.
template <class T>
T* NewRecords(LeBytes& in, uint32_t count, uint32_t size) {
  if (count == 0 || !in.ok()) return nullptr;
  if (uint64_t(count) * size > in.left()) {
    in.Fail();
    return nullptr;
  }
  return new T[count]();
}

}  // namespace

CCharaData::CCharaData() { Clear(); }

void CCharaData::Clear() {
  // Every member is plain data (the vectors too) and none owns memory here: the tables are
  // freed by FreeTables before a reset, so zeroing the bytes is the whole reset.
  std::memset(static_cast<void*>(this), 0, sizeof *this);
  BodyMesh = 255;
  CharaKind = 0;
}

void CCharaData::FreeTables() {
  for (int t = 0; t < kVariantTableCount; ++t) {
    delete[] VariantTable[t];
    VariantTable[t] = nullptr;
    VariantCount[t] = 0;
  }
  delete[] HitSpheres;
  delete[] BonePoints;
  delete[] Parts;
  delete[] RemoteUnitDefs;
  delete[] Sounds;
  HitSpheres = nullptr, HitSphereCount = 0;
  BonePoints = nullptr, BonePointCount = 0;
  Parts = nullptr, PartCount = 0;
  RemoteUnitDefs = nullptr, RemoteUnitCount = 0;
  Sounds = nullptr, SoundCount = 0;
  if (TrackRemap) {
    for (int r = 0; r < SubTrackCount; ++r) delete[] TrackRemap[r];
    delete[] TrackRemap;
    TrackRemap = nullptr;
  }
  for (int c = 0; c < kKeyChannelCount; ++c) {
    if (KeyTracks[c])
      for (int t = 0; t < KeyTrackCount[c]; ++t) delete[] KeyTracks[c][t].Keys;
    delete[] KeyTracks[c];
    KeyTracks[c] = nullptr;
    KeyTrackCount[c] = 0;
  }
}

void CCharaData::Unload() {
  ReleaseResources();
  FreeTables();
}

int CCharaData::LoadFromFile(const char* path, uint8_t kind) {
  std::string bytes;
  if (!path || !plat::ReadWholeFile(path, &bytes)) return 0;
  // Whatever the record held goes first: a refused file leaves an empty record.
  Unload();
  Clear();
  LeBytes in(bytes.data(), bytes.size());
  ReadHeader(in, this);
  if (!in.ok() || in.pos() != kCharaHeaderSize) return Clear(), 0;

  for (int t = 0; t < kVariantTableCount; ++t) VariantCount[t] = in.U8();
  for (int t = 0; t < kVariantTableCount && in.ok(); ++t) {
    VariantEntry* table = NewRecords<VariantEntry>(in, VariantCount[t], kVariantNameSize);
    VariantTable[t] = table;
    if (!table) continue;
    for (int e = 0; e < VariantCount[t]; ++e) in.Text(table[e].FileName, kVariantNameSize);
  }

  HitSphereCount = in.U8();
  HitSpheres = NewRecords<HitSphereDef>(in, HitSphereCount, kHitSphereDefSize);
  for (int i = 0; HitSpheres && i < HitSphereCount; ++i) {
    HitSphereDef& h = HitSpheres[i];
    in.Text(h.FrameName, sizeof h.FrameName);
    h.Radius = in.F32();
    h.Group = in.U8();
    in.Skip(3);
    h.Offset = in.Vec3();
  }

  BonePointCount = in.U8();
  BonePoints = NewRecords<BonePointDef>(in, BonePointCount, kBonePointDefSize);
  for (int i = 0; BonePoints && i < BonePointCount; ++i) {
    BonePoints[i].Frame = in.U8();
    in.Skip(3);
    BonePoints[i].Offset = in.Vec3();
  }

  PartCount = in.U8();
  Parts = NewRecords<PartDef>(in, PartCount, kPartDefSize);
  for (int i = 0; Parts && i < PartCount; ++i) {
    PartDef& p = Parts[i];
    in.Text(p.MeshFile, sizeof p.MeshFile);
    p.AttachBone = in.U8();
    in.Skip(3);
    p.Offset = in.Vec3();
    p.Rotation = in.Vec3();
    p.BonePointRotation = in.Vec3();
    p.Skinned = in.I32();
    in.Skip(4);  // HasUnitFrames: set by loading
    in.Skip(2);  // MeshSlot: set by loading
    in.Skip(2);
    p.HasUnitFrames = 0;
    p.MeshSlot = -1;
  }

  RemoteUnitCount = in.U8();
  RemoteUnitDefs = NewRecords<RemoteUnitDef>(in, RemoteUnitCount, kRemoteUnitDefSize);
  for (int i = 0; RemoteUnitDefs && i < RemoteUnitCount; ++i) {
    RemoteUnitDef& u = RemoteUnitDefs[i];
    in.Text(u.FrameName, sizeof u.FrameName);
    in.Skip(8);  // frame and mesh: set by loading
    u.SecondOffset = in.Vec3();
    u.FacingOffset = in.Vec3();
    u.TravelSpeed = in.F32();
    u.TurnRate = in.F32();
    u.ShotType = in.U8();
    in.Skip(3);
    u.FireDelay = in.F32();
  }

  SoundCount = in.U16();
  Sounds = NewRecords<SoundDef>(in, SoundCount, kSoundDefSize);
  for (int i = 0; Sounds && i < SoundCount; ++i) {
    SoundDef& s = Sounds[i];
    in.Text(s.FileName, sizeof s.FileName);
    in.Skip(2);  // SoundSlot: set by loading
    s.SoundSlot = -1;
    in.Skip(2);
    s.Duration = in.F32();
    for (uint8_t& f : s.FaceTrack) f = in.U8();
    s.SummonFace = in.U8();
  }

  in.Bytes(Motion, sizeof Motion);

  if (SubTrackCount && in.ok()) {
    if (uint64_t(SubTrackCount) * RemapAnimationCount > in.left()) in.Fail();
    else {
      TrackRemap = new uint8_t*[SubTrackCount]();
      for (int r = 0; r < SubTrackCount; ++r) {
        TrackRemap[r] = RemapAnimationCount ? new uint8_t[RemapAnimationCount] : nullptr;
        if (RemapAnimationCount) in.Bytes(TrackRemap[r], RemapAnimationCount);
      }
    }
  }

  for (int c = 0; c < kKeyChannelCount; ++c) KeyTrackCount[c] = in.U8();
  for (int c = 0; c < kKeyChannelCount && in.ok(); ++c) {
    // Each track takes at least its two count bytes.
    KeyTracks[c] = NewRecords<KeyTrack>(in, KeyTrackCount[c], 2);
    for (int t = 0; KeyTracks[c] && t < KeyTrackCount[c] && in.ok(); ++t) {
      KeyTrack& k = KeyTracks[c][t];
      uint16_t n = in.U16();
      k.Keys = NewRecords<TrackKey>(in, n, kTrackKeySize);
      if (!k.Keys) continue;
      k.Count = n;
      for (int i = 0; i < n; ++i) {
        k.Keys[i].Value = in.U8();
        in.Skip(3);
        k.Keys[i].Time = in.F32();
      }
    }
  }

  // A file shorter than its counts say is refused; bytes after the last track are padding
  // another tool may have left and are ignored. The definitions the rest of the game cannot
  // survive (MaxLife / 6 is a divisor, hit sphere 1 is read everywhere) are refused here
  // rather than later.
  if (!in.ok() || MaxLife < kMinMaxLife || HitSphereCount < kMinHitSpheres) {
    FreeTables();
    Clear();
    return 0;
  }
  ResourcesLoaded = 0;
  CharaKind = kind;
  return 1;
}

CSkinMesh* CCharaData::GetMesh() const {
  if (BodyMesh < 0 || BodyMesh == 255) return nullptr;
  return GetSkinMesh(uint16_t(BodyMesh));
}

SoundDef* CCharaData::GetSoundDef(uint16_t i) const { return i < SoundCount ? &Sounds[i] : nullptr; }

int SampleKeyTrack(const KeyTrack* track, float time, uint8_t* out, int loop) {
  if (!track || !out || track->Count == 0 || !track->Keys) return 0;
  const TrackKey* keys = track->Keys;
  const int n = track->Count;
  const float last = keys[n - 1].Time;
  if (n > 1 && time > last) {
    // A last key at time 0 (or before) cannot be wrapped by: the track has ended.
    if (!loop || !(last > 0)) {
      *out = keys[n - 1].Value;
      return 1;
    }
    time = time - last * std::floor(time / last);
  }
  if (time < keys[0].Time) {
    *out = keys[0].Value;
    return 1;
  }
  uint8_t value = keys[n - 1].Value;
  for (int i = 0; i < n; ++i) {
    if (keys[i].Time == time) {
      value = keys[i].Value;
      break;
    }
    if (keys[i].Time > time) {
      value = keys[i - 1].Value;  // i > 0: time is not before key 0
      break;
    }
  }
  *out = value;
  return 1;
}

int CCharaData::SampleFaceTracks(uint8_t track0, uint8_t track1, uint8_t track2, float time, uint8_t* out0,
                                 uint8_t* out1, uint8_t* out2, int loop) const {
  if (track0 >= KeyTrackCount[0] || track1 >= KeyTrackCount[1]) return 0;
  SampleKeyTrack(&KeyTracks[0][track0], time, out0, loop);
  SampleKeyTrack(&KeyTracks[1][track1], time, out1, loop);
  if (track2 < KeyTrackCount[2]) SampleKeyTrack(&KeyTracks[2][track2], time, out2, loop);
  return 1;
}
