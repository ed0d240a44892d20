#include "tools/sampledata/chara_writer.h"

#include "tools/sampledata/le_writer.h"

namespace sampledata {

namespace {

template <class T, size_t N, class Put>
void PutArray(std::string* o, const std::array<T, N>& a, Put put) {
  for (const T& v : a) put(o, v);
}

void PutMoveSlot(std::string* o, const CharaMoveSlotDesc& s) {
  PutU8(o, s.MoveId);
  PutU8(o, s.ChargeKind);
  PutU8(o, s.Variant);
  PutZeros(o, 1);
  PutF32(o, s.Reach);
  PutF32(o, s.ChargeRate);
  PutI16(o, s.Durability);
  PutZeros(o, 2);
}

void PutHeader(std::string* o, const CharaDesc& d) {
  PutText(o, d.Name, 32);
  PutText(o, d.BodyMeshFile, 260);
  PutU8(o, d.PortraitIndex);
  PutU8(o, d.SelectIndex);
  PutU8(o, d.WeightClass);
  PutU8(o, d.SubTrackCount);
  PutU8(o, d.RemapAnimationCount);
  PutZeros(o, 1);
  PutI16(o, d.MaxLife);
  PutVec3(o, d.SlotGaugeRate);
  PutF32(o, d.WalkSpeed);
  PutF32(o, d.MoveSpeed);
  PutF32(o, d.BoostCost);
  PutU8(o, d.StartPart);
  PutU8(o, d.NeutralPart);
  PutU8(o, d.FarPart);
  PutU8(o, d.AwakenedPart);
  PutU16(o, d.AwakeningEffect);
  PutU8(o, d.BaseFormChara);
  PutU8(o, d.AwakenedFormChara);
  PutI16(o, d.AfterImageEffect);
  PutZeros(o, 2);
  PutF32(o, d.WeaponOutTime);
  PutU8(o, d.ComboLength);
  PutU8(o, d.ComboLengthAwakened);
  PutI16(o, d.PoseEffect);
  PutArray(o, d.AttackDamage, PutI16);
  PutArray(o, d.AttackKnock, PutF32);
  PutArray(o, d.AttackHitStart, PutF32);
  PutArray(o, d.AttackRecovery, PutF32);
  PutArray(o, d.AttackCost, PutF32);
  PutArray(o, d.AttackSpheres, PutU8);
  PutArray(o, d.AttackHitsPerTarget, PutU8);
  PutArray(o, d.AttackRehitInterval, PutF32);
  PutArray(o, d.AttackGuardBreak, PutU8);
  PutArray(o, d.AttackPart, PutU8);
  PutArray(o, d.AttackHitSound, PutI16);
  PutArray(o, d.AttackHitEffect, PutI16);
  PutArray(o, d.AttackStartEffect, PutI16);
  PutArray(o, d.AttackStartSound, PutI16);
  PutArray(o, d.AttackTrail, PutU8);
  PutZeros(o, 2);
  PutI16(o, d.ShotsPerVolley);
  PutI16(o, d.ShotsPerVolleyAwakened);
  PutF32(o, d.ShotCost);
  PutF32(o, d.VolleyInterval);
  PutF32(o, d.VolleyInterval2);
  PutI32(o, d.CanAim);
  PutU8(o, d.VolleyKind);
  PutU8(o, d.ShotTypeId);
  PutU8(o, d.ShotPart);
  PutText(o, d.AimFrame, 65);
  PutU8(o, d.GuardKind);
  PutZeros(o, 3);
  PutF32(o, d.GuardCost);
  PutF32(o, d.GuardArc);
  PutF32(o, d.GuardRadius);
  PutVec3(o, d.GuardOffset);
  PutF32(o, d.GuardCounterTime);
  PutI16(o, d.GuardAnimEffect);
  PutI16(o, d.GuardAnimEffect2);
  PutI16(o, d.GuardEndEffect);
  PutText(o, d.SpinBone1, 66);
  PutVec3(o, d.SpinAxis1);
  PutF32(o, d.SpinFactor1);
  PutText(o, d.SpinBone2, 64);
  PutVec3(o, d.SpinAxis2);
  PutF32(o, d.SpinFactor2);
  for (const CharaMoveSlotDesc& s : d.NormalSlot) PutMoveSlot(o, s);
  for (const CharaMoveSlotDesc& s : d.SuperSlot) PutMoveSlot(o, s);
  PutU8(o, d.TrailLength);
  PutU8(o, d.TrailBaseFrame);
  PutZeros(o, 2);
  PutVec3(o, d.TrailBaseOffset);
  PutU8(o, d.TrailTipFrame);
  PutZeros(o, 3);
  PutVec3(o, d.TrailTipOffset);
  PutU8(o, d.TrailTexture);
  PutZeros(o, 3);
  PutF32(o, d.Height);
  PutF32(o, d.Radius);
  PutVec3(o, d.HalfExtents);
}

}  // namespace

std::string WriteCharaFile(const CharaDesc& d, CharaLayout* layout) {
  std::string o;
  std::vector<size_t> starts;
  auto mark = [&] { starts.push_back(o.size()); };
  mark();
  PutHeader(&o, d);
  mark();
  for (const auto& table : d.Variants) PutU8(&o, uint8_t(table.size()));
  mark();
  for (const auto& table : d.Variants)
    for (const std::string& name : table) PutText(&o, name, 64);
  mark();
  PutU8(&o, uint8_t(d.HitSpheres.size()));
  for (const CharaHitSphereDesc& h : d.HitSpheres) {
    PutText(&o, h.FrameName, 64);
    PutF32(&o, h.Radius);
    PutU8(&o, h.Group);
    PutZeros(&o, 3);
    PutVec3(&o, h.Offset);
  }
  mark();
  PutU8(&o, uint8_t(d.BonePoints.size()));
  for (const CharaBonePointDesc& b : d.BonePoints) {
    PutU8(&o, b.Frame);
    PutZeros(&o, 3);
    PutVec3(&o, b.Offset);
  }
  mark();
  PutU8(&o, uint8_t(d.Parts.size()));
  for (const CharaPartDesc& p : d.Parts) {
    PutText(&o, p.MeshFile, 64);
    PutU8(&o, p.AttachBone);
    PutZeros(&o, 3);
    PutVec3(&o, p.Offset);
    PutVec3(&o, p.Rotation);
    PutVec3(&o, p.BonePointRotation);
    PutI32(&o, p.Skinned);
    PutZeros(&o, 4 + 2 + 2);  // set by loading
  }
  mark();
  PutU8(&o, uint8_t(d.RemoteUnits.size()));
  for (const CharaRemoteUnitDesc& u : d.RemoteUnits) {
    PutText(&o, u.FrameName, 64);
    PutZeros(&o, 8);  // set by loading
    PutVec3(&o, u.SecondOffset);
    PutVec3(&o, u.FacingOffset);
    PutF32(&o, u.TravelSpeed);
    PutF32(&o, u.TurnRate);
    PutU8(&o, u.ShotType);
    PutZeros(&o, 3);
    PutF32(&o, u.FireDelay);
  }
  mark();
  PutU16(&o, uint16_t(d.Sounds.size()));
  for (const CharaSoundDesc& s : d.Sounds) {
    PutText(&o, s.FileName, 64);
    PutZeros(&o, 4);  // slot (set by loading) and two bytes not read
    PutF32(&o, s.Duration);
    for (uint8_t f : s.FaceTrack) PutU8(&o, f);
    PutU8(&o, s.SummonFace);
  }
  mark();
  for (uint8_t m : d.Motion) PutU8(&o, m);
  mark();
  for (const auto& row : d.TrackRemap)
    for (uint8_t v : row) PutU8(&o, v);
  mark();
  for (const auto& channel : d.KeyTracks) PutU8(&o, uint8_t(channel.size()));
  mark();
  for (const auto& channel : d.KeyTracks)
    for (const auto& track : channel) {
      PutU16(&o, uint16_t(track.size()));
      for (const CharaKeyDesc& k : track) {
        PutU8(&o, k.Value);
        PutZeros(&o, 3);
        PutF32(&o, k.Time);
      }
    }
  if (layout) layout->sectionStarts = starts;
  return o;
}

}  // namespace sampledata
